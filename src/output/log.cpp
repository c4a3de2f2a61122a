#include "output/log.h"

#include <algorithm>

#include "output/separator.h"
#include "platform/errors.h"
#include "platform/file_operations.h"
#include "platform/stop_line.h"

namespace kv {

namespace {
constexpr std::string_view kScreenPrefix = "LOG-> ";
// Waiting lines are written once this much waits, so that a run of many
// lines holds little of them in memory.
constexpr std::size_t kWaitingLimit = 64 * 1024;

// A log made in the game's directory belongs to the directory's owner and
// group, as the backup folders do, so that the game's users may read it and
// the next run, as whoever, may append to it. Its mode stays as it was made.
// A failure leaves the file as it is: the log works either way.
void GiveGameDirectorysOwner(FileSystem& file_system, const std::string& name) {
  FileAttributes directory;
  FileAttributes log;
  if (!file_system.Attributes("", &directory).ok() || !directory.known) return;
  if (!file_system.Attributes(name, &log).ok() || !log.known) return;
  log.owner = directory.owner;
  log.group = directory.group;
  file_system.SetAttributes(name, log, false).IgnoreError();
}

}  // namespace

Log::Log(Screen& screen, FileSystem& file_system)
    : screen_(screen), file_system_(file_system) {}

Log::~Log() {
  if (!file_) return;
  WriteWaiting().IgnoreError();
  ForgetStopLog(file_->Descriptor());
}

Status Log::WriteWaiting() {
  if (failed_.ok() && file_ && !waiting_.empty()) {
    const std::span<const std::uint8_t> lines(
        reinterpret_cast<const std::uint8_t*>(waiting_.data()), waiting_.size());
    // A run killed in the middle of a write can leave the log ending in part
    // of a line; the header then starts on a line of its own. Other runs
    // that share the log append meanwhile, each write under the file's lock,
    // so that the end is looked at only between whole writes.
    static constexpr std::uint8_t kLineEnd[] = {'\r', '\n'};
    NoteLogWriting(true);
    Status written = file_->AppendOnALineOfItsOwn(lines, kLineEnd);
    NoteLogWriting(false);
    if (written.ok()) {
      // Once a write has appended, the file is open for appending: from then
      // on the handler of Ctrl-C and SIGTERM ends the log with its own line.
      NoteStopLog(file_->Descriptor());
    } else {
      // Whatever step of the append failed, it is a failed write of the log,
      // with the system's words for why.
      failed_ = Status(written.code(), ActionText(kWriting, name_), written.words());
      CutOwnPartLine();
    }
    waiting_.clear();
  }
  // Whatever fails for the log's sake (the log itself, or a change of a game
  // file that it stops) is told as the log's failure.
  return failed_;
}

void Log::CutOwnPartLine() {
  // A write that failed partway leaves the first part of waiting_ at the end
  // of the file: its whole lines stay, its last line, cut short, goes, so
  // that the file ends with a whole line and the next run's header starts
  // one. Only where the file ends with exactly that: bytes after it, or a
  // part line that is not the tool's, belong to another program.
  std::uint64_t length = 0;
  if (!file_->Length(&length).ok() || length == 0) return;
  // The part line, and as much before it as shows that the lines before it
  // are the tool's too.
  constexpr std::size_t kLookBack = 512;
  const std::size_t span =
      static_cast<std::size_t>(std::min<std::uint64_t>(length, kTextLimit + 8 + kLookBack));
  std::string tail(span, '\0');
  const std::span<std::uint8_t> into(reinterpret_cast<std::uint8_t*>(tail.data()), span);
  if (!file_->ReadAt(length - span, into).ok()) return;
  const std::size_t line_end = tail.rfind('\n');
  const std::size_t part = line_end == std::string::npos ? span : span - line_end - 1;
  if (part == 0 || part == span) return;  // ends with a whole line, or no line ends near
  const std::string_view ending(tail.data() + span - part, part);
  const std::string_view before(tail.data(), span - part);
  for (std::size_t start = 0; start < waiting_.size();) {
    const std::size_t next = waiting_.find('\n', start);
    const std::size_t end = next == std::string::npos ? waiting_.size() : next + 1;
    const std::size_t shown = std::min(before.size(), start);
    // The file ends with the tool's lines up to this one, and then with the
    // first part of this one.
    if (end - start > part && waiting_.compare(start, part, ending) == 0 &&
        waiting_.compare(start - shown, shown, before.substr(before.size() - shown)) == 0) {
      file_->Truncate(length - part).IgnoreError();
      return;
    }
    start = end;
  }
}

void Log::Flush() { ThrowIfFailed(WriteWaiting()); }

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
  if (log_open_ && failed_.ok()) {
    waiting_ += line;
    if (waiting_.size() >= kWaitingLimit) Flush();
  }
}

Status Log::OpenFile(FileSystem& file_system, const std::string& name, std::unique_ptr<File>* file,
                     bool* made) {
  *made = false;
  // A lookup that could not tell is a failed open of the log, which has an
  // outcome of its own: the log is refused, and nothing is made.
  Lookup found = file_system.Find(name);
  Status error = found.status;
  if (found.found()) {
    // The name exactly as given: one found in another letter case is the
    // same file only where the disk ignores case, and opening finds it then.
    error = file_system.OpenForUpdate(name, file);
  }
  bool absent = found.result == Lookup::Result::kNotThere ||
                (error.code() == kFileNotFound && found.found() && found.name != name);
  if (absent) {
    error = file_system.CreateNew(name, file);  // never through a link
    *made = true;
    if (error.ok() && name.find_first_of("/\\") == std::string::npos) {
      GiveGameDirectorysOwner(file_system, name);
    }
    if (error.code() == kAccessDenied && file_system.Find(name).found()) {
      // Made meanwhile, by another run that shares the log: it is appended
      // to, as any log that is there. Else the creation's failure stands.
      *made = false;
      error = file_system.OpenForUpdate(name, file);
    }
  }
  return error;
}

void Log::TakeOpened(const std::string& name, Status error, std::unique_ptr<File> file, bool made) {
  opened_.push_back(Opened{name, std::move(error), std::move(file), made});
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
  Status error;
  bool made = false;
  auto taken = std::find_if(opened_.begin(), opened_.end(),
                            [&name](const Opened& entry) { return entry.name == name; });
  if (taken != opened_.end()) {
    error = std::move(taken->error);
    opened = std::move(taken->file);
    made = taken->made;
    opened_.erase(taken);
  } else {
    error = OpenFile(file_system_, name, &opened, &made);
  }
  // A file made just now is empty; one that was there gets its lines after
  // its old contents.
  if (error.ok() && !made) error = opened->Length(&end_);
  if (error.ok() && refused && refused(*opened)) {
    RejectLog(name);
    return std::string();
  }
  if (!error.ok()) {
    std::string cause = Named(error, "opening", name).What();
    RejectLog(name);
    return cause;
  }
  file_ = std::move(opened);
  waiting_ = std::string(kLogBanner) + "\r\n" + "       " + date_text + " at " + time_text +
             "\r\n" + kSeparator + "\r\n";
  return std::string();
}

void Log::RejectLog(const std::string& name) {
  if (file_) Close();
  log_open_ = false;
  LogLine("Invalid filename for log: " + name);
}

void Log::EndWith(std::string_view line) {
  if (!file_ || !failed_.ok()) return;
  waiting_.append(line).append("\r\n");
  if (WriteWaiting().ok()) file_->Sync().IgnoreError();
}

void Log::Close() {
  if (!file_) return;
  Flush();
  std::unique_ptr<File> file = std::move(file_);
  log_open_ = false;
  ForgetStopLog(file->Descriptor());
  ThrowIfFailed(file->Sync(), "flushing", name_);
  ThrowIfFailed(file->Close(), "closing", name_);
}

}  // namespace kv
