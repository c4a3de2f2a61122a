// Report lines: each goes to the screen with the prefix "LOG-> " and, while a
// log file is open, the same line goes to that file, with CR LF line ends.
//
// The lines for the file wait in memory and go down together, appended with
// one write: whenever a game file is about to change (WriteWaiting is the
// gate in front of the game's files, so that the log runs ahead of the
// data), at the end of each pass, before the error exit, and at the close.
// Each write goes to the end of the file as it is then, so that the lines
// other programs and other runs append meanwhile are kept. A line is in the
// file whole or not at all: after a failed write the tool's own part line is
// cut off where nothing follows it, and every later write of the log, and so
// every change of a game file, fails with that error.
#ifndef KVMEDIC_OUTPUT_LOG_H_
#define KVMEDIC_OUTPUT_LOG_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/screen.h"
#include "platform/file_system.h"

namespace kv {

class Log {
 public:
  Log(Screen& screen, FileSystem& file_system);
  // Writes the waiting lines and closes the file, without a report.
  ~Log();

  // One report line, cut to 160 characters; colour codes are not interpreted.
  void LogLine(std::string_view text);

  // Opens (or creates) the log file `name`, used exactly as given, and puts
  // its three header lines first among the waiting ones; `date_text` and
  // `time_text` are those of the run. A file that can neither be created nor
  // appended to, or that `refused` turns down once it is open (before a byte
  // is written), gives the report line "Invalid filename for log: " plus the
  // name, on the screen only; so does a lookup of the name that could not
  // tell. Returns what failed, as RunTimeError's action ("opening
  // kvmedic.log: Permission denied"), for the line on the error stream that
  // gives the system's cause; empty when the log was opened or refused.
  using Refusal = std::function<bool(File& opened)>;
  std::string OpenLog(const std::string& name, const std::string& date_text,
                      const std::string& time_text, const Refusal& refused = nullptr);
  // A log file opened before the run gave up root's rights (see
  // Privileges): the next OpenLog of `name` takes it as it stands instead of
  // opening the name again; `error` is the open's failure, which that
  // OpenLog then reports as its own.
  void TakeOpened(const std::string& name, Status error, std::unique_ptr<File> file, bool made);
  // Opens the log file `name` as OpenLog does, without taking it: the
  // failure, or the file open for update (an existing one) or, with `made` set, made
  // new.
  static Status OpenFile(FileSystem& file_system, const std::string& name,
                         std::unique_ptr<File>* file, bool* made);
  // Treats `name` as a log file that cannot be opened: no log from now on,
  // and the report line "Invalid filename for log: " plus the name.
  void RejectLog(const std::string& name);
  // Writes every waiting line to the log file with one write: ok, or the
  // failure of this or an earlier write, as a failed write of the log (after
  // which the file is cut back to its last whole line). The gate in front of
  // the game's files.
  Status WriteWaiting();
  // As WriteWaiting, but a failure throws.
  void Flush();
  // As Flush, then flushes the log file to disk, so that its lines outlast a
  // power cut; a failure throws.
  void Sync();
  // Writes the waiting lines, flushes the log file to disk and closes it; a
  // failure throws.
  void Close();
  // Writes the waiting lines and then `line`, in the log file only, and
  // flushes it: the last line of a run that ends in error or stops, so that
  // the log never reads as a finished run. Nothing when no log is open or
  // its own write failed; failures are not reported (the run is ending on
  // one already).
  void EndWith(std::string_view line);

  bool LogOpen() const { return log_open_; }

 private:
  // After a failed append of waiting_: cuts off the part line the write
  // left, when the file ends with it.
  void CutOwnPartLine();

  Screen& screen_;
  FileSystem& file_system_;
  std::unique_ptr<File> file_;
  std::string name_;  // for the error line
  std::uint64_t end_ = 0;  // the file's length when it was opened
  std::string waiting_;    // whole lines, each with its CR LF
  Status failed_;          // the failure of a write, from then on
  bool log_open_ = false;
  // What TakeOpened was handed, waiting for the OpenLog of its name.
  struct Opened {
    std::string name;
    Status error;
    std::unique_ptr<File> file;
    bool made = false;
  };
  std::vector<Opened> opened_;
};

// The first header line of a log file.
inline constexpr const char* kLogBanner =
    "KVMEDIC, The Korvane Database Medic - Version 0.98  04/05/92";

}  // namespace kv

#endif  // KVMEDIC_OUTPUT_LOG_H_
