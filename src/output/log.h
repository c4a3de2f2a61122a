// Report lines: each goes to the screen with the prefix "LOG-> " and, while a
// log file is open, the same line goes to that file, with CR LF line ends.
#ifndef KVMEDIC_OUTPUT_LOG_H_
#define KVMEDIC_OUTPUT_LOG_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "output/screen.h"
#include "platform/file_system.h"

namespace kv {

class Log {
 public:
  Log(Screen& screen, FileSystem& file_system);
  ~Log();

  // One report line, cut to 160 characters; colour codes are not interpreted.
  void LogLine(std::string_view text);

  // Opens (or creates) the log file `name`, used exactly as given, and writes
  // its three header lines; `date_text` and `time_text` are those of the run.
  // A file that can neither be created nor appended to gives the report line
  // "Invalid filename for log: " plus the name, on the screen only.
  void OpenLog(const std::string& name, const std::string& date_text,
               const std::string& time_text);
  // Treats `name` as a log file that cannot be opened: no log from now on,
  // and the report line "Invalid filename for log: " plus the name.
  void RejectLog(const std::string& name);
  // Flushes the log file to disk and closes it; a failure throws.
  void Close();

  bool LogOpen() const { return log_open_; }

 private:
  // Appends one line and CR LF to the log file in one write; returns the
  // error number.
  int WriteToFile(std::string_view line);

  Screen& screen_;
  FileSystem& file_system_;
  std::unique_ptr<File> file_;
  std::uint64_t end_ = 0;  // where the next line goes
  bool log_open_ = false;
};

// The first header line of a log file.
inline constexpr const char* kLogBanner =
    "KVMEDIC, The Korvane Database Medic - Version 0.98  04/05/92";

}  // namespace kv

#endif  // KVMEDIC_OUTPUT_LOG_H_
