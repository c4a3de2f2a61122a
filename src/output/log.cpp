#include "output/log.h"

#include <algorithm>

#include "platform/errors.h"

namespace kv {

namespace {
constexpr std::string_view kScreenPrefix = "LOG-> ";
constexpr const char* kSeparatorLine = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
// Waiting lines are written once this much waits, so that a run of many
// lines holds little of them in memory.
constexpr std::size_t kWaitingLimit = 64 * 1024;

// The last byte of a log file `length` bytes long.
int ReadLastByte(File& file, std::uint64_t length, std::uint8_t* last) {
  return file.ReadAt(length - 1, std::span<std::uint8_t>(last, 1));
}
}  // namespace

Log::Log(Screen& screen, FileSystem& file_system)
    : screen_(screen), file_system_(file_system) {}

Log::~Log() {
  if (file_) WriteWaiting();
}

int Log::WriteWaiting() {
  if (failed_ == kNoError && file_ && !waiting_.empty()) {
    failed_ = file_->WriteAt(
        end_, std::span<const std::uint8_t>(
                  reinterpret_cast<const std::uint8_t*>(waiting_.data()), waiting_.size()));
    if (failed_ == kNoError) {
      end_ += waiting_.size();
    } else {
      const FailureNote* note = FirstNoteOf(failed_);
      failure_words_ = note != nullptr ? note->words : std::string();
      // A write that failed partway leaves part of a line: cut it off, so
      // that the file ends with a whole line and the next run's header
      // starts one.
      file_->Truncate(end_);
    }
    waiting_.clear();
  }
  // Whatever fails for the log's sake (the log itself, or a change of a game
  // file that it stops) is told as the log's failure.
  if (failed_ != kNoError) {
    NotedFailures().assign(1, FailureNote{failed_, "writing " + name_, failure_words_});
  }
  return failed_;
}

void Log::Flush() { ThrowIfFailed(WriteWaiting(), "writing", name_); }

void Log::Sync() {
  if (!file_) return;
  Flush();
  ThrowIfFailed(file_->Sync(), "flushing", name_);
}

void Log::LogLine(std::string_view text) {
  std::string line(kScreenPrefix);
  line += text.substr(0, kTextLimit);
  line += "\r\n";
  screen_.ShowPlain(line);
  if (log_open_ && failed_ == kNoError) {
    waiting_ += line;
    if (waiting_.size() >= kWaitingLimit) Flush();
  }
}

int Log::OpenFile(FileSystem& file_system, const std::string& name,
                  std::unique_ptr<File>* file, bool* made) {
  *made = false;
  // A lookup that could not tell is a failed open of the log, which has an
  // outcome of its own: the log is refused, and nothing is made.
  Lookup found = file_system.Find(name);
  int error = found.error;
  if (found.found()) {
    // The name exactly as given: one found in another letter case is the
    // same file only where the disk ignores case, and opening finds it then.
    error = file_system.OpenForUpdate(name, file);
  }
  bool absent = found.result == Lookup::Result::kNotThere ||
                (error == kFileNotFound && found.found() && found.name != name);
  if (absent) {
    error = file_system.CreateNew(name, file);  // never through a link
    *made = true;
  }
  return error;
}

void Log::TakeOpened(const std::string& name, int error, std::unique_ptr<File> file,
                     bool made) {
  opened_.push_back(Opened{name, error, std::move(file), made});
}

std::string Log::OpenLog(const std::string& name, const std::string& date_text,
                         const std::string& time_text, const Refusal& refused) {
  if (file_) Close();
  log_open_ = true;
  name_ = name;
  end_ = 0;
  // Held here until it is taken: a file that is refused, or whose check
  // throws, is closed unwritten and unflushed.
  std::unique_ptr<File> opened;
  int error = kNoError;
  bool made = false;
  auto taken = std::find_if(opened_.begin(), opened_.end(),
                            [&name](const Opened& entry) { return entry.name == name; });
  if (taken != opened_.end()) {
    error = taken->error;
    opened = std::move(taken->file);
    made = taken->made;
    opened_.erase(taken);
  } else {
    error = OpenFile(file_system_, name, &opened, &made);
  }
  // A file made just now is empty; one that was there gets its lines after
  // its old contents.
  std::uint8_t last = '\n';
  if (error == kNoError && !made) error = opened->Length(&end_);
  if (error == kNoError && end_ > 0) error = ReadLastByte(*opened, end_, &last);
  if (error == kNoError && refused && refused(*opened)) {
    RejectLog(name);
    return std::string();
  }
  if (error != kNoError) {
    std::string cause = FileError(error, "opening", name).action;
    RejectLog(name);
    return cause;
  }
  file_ = std::move(opened);
  // A run killed in the middle of a write can leave the log ending in part
  // of a line; the header then starts on a line of its own.
  waiting_ = last == '\n' ? std::string() : std::string("\r\n");
  waiting_ += std::string(kLogBanner) + "\r\n" + "       " + date_text + " at " + time_text +
             "\r\n" + kSeparatorLine + "\r\n";
  return std::string();
}

void Log::RejectLog(const std::string& name) {
  if (file_) Close();
  log_open_ = false;
  LogLine("Invalid filename for log: " + name);
}

void Log::Close() {
  if (!file_) return;
  Flush();
  std::unique_ptr<File> file = std::move(file_);
  log_open_ = false;
  ThrowIfFailed(file->Sync(), "flushing", name_);
  ThrowIfFailed(file->Close(), "closing", name_);
}

}  // namespace kv
