#include "output/log.h"

#include "platform/errors.h"

namespace kv {

namespace {
constexpr std::string_view kScreenPrefix = "LOG-> ";
constexpr const char* kSeparatorLine = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
}  // namespace

Log::Log(Screen& screen, FileSystem& file_system)
    : screen_(screen), file_system_(file_system) {}

Log::~Log() = default;  // an unclosed log is closed without a report

int Log::WriteToFile(std::string_view line) {
  std::string data(line);
  data += "\r\n";
  int error = file_->WriteAt(
      end_, std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  if (error == kNoError) end_ += data.size();
  return error;
}

void Log::LogLine(std::string_view text) {
  std::string line(kScreenPrefix);
  line += text.substr(0, kTextLimit);
  std::string screen_line = line + "\r\n";
  screen_.ShowPlain(screen_line);
  if (log_open_) {
    int error = WriteToFile(line);
    if (error != kNoError) screen_.SetPendingError(error);
  }
}

void Log::OpenLog(const std::string& name, const std::string& date_text,
                  const std::string& time_text) {
  if (file_) Close();
  log_open_ = true;
  int error = kNoError;
  end_ = 0;
  if (file_system_.Exists(name)) {
    error = file_system_.OpenForUpdate(name, &file_);
    if (error == kNoError) error = file_->Length(&end_);
  } else {
    error = file_system_.Create(name, &file_);
  }
  if (error != kNoError) {
    RejectLog(name);
    return;
  }
  ThrowIfFailed(WriteToFile(kLogBanner));
  ThrowIfFailed(WriteToFile("       " + date_text + " at " + time_text));
  ThrowIfFailed(WriteToFile(kSeparatorLine));
}

void Log::RejectLog(const std::string& name) {
  if (file_) Close();
  log_open_ = false;
  LogLine("Invalid filename for log: " + name);
}

void Log::Close() {
  if (!file_) return;
  std::unique_ptr<File> file = std::move(file_);
  log_open_ = false;
  ThrowIfFailed(file->Sync());
  ThrowIfFailed(file->Close());
}

}  // namespace kv
