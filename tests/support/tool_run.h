// Runs the whole tool in-process on a game directory, with a fixed clock, a
// recording console and a file system that can fail on demand.
#ifndef KVMEDIC_TESTS_SUPPORT_TOOL_RUN_H_
#define KVMEDIC_TESTS_SUPPORT_TOOL_RUN_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/run_lock.h"
#include "support/faulty_file_system.h"
#include "support/fixed_clock.h"
#include "support/game_dir.h"
#include "support/native_file_system.h"
#include "support/recording_console.h"

namespace kv {
class PassEntries;
}

namespace kv::testing {

class ToolRun {
 public:
  explicit ToolRun(const GameDir& dir)
      : directory_(dir.path()), real_files_(dir.path()), files_(real_files_) {}

  // Runs the tool once with `arguments`; returns the exit code.
  int Run(const std::vector<std::string>& arguments, PassEntries* passes = nullptr);

  FaultyFileSystem& files() { return files_; }
  RecordingConsole& console() { return console_; }
  FixedClock& clock() { return clock_; }
  // The lock the runs take from now on, in place of the system's own, which
  // each run takes anew and lets go at its end, as the tool's process does.
  void set_lock(RunLock& lock) { lock_ = &lock; }
  // The report lines shown, without their "LOG-> " prefix.
  std::vector<std::string> ReportLines() const { return console_.ReportLines(); }

 private:
  std::string directory_;
  NativeFileSystem real_files_;
  FaultyFileSystem files_;
  RecordingConsole console_;
  FixedClock clock_;
  RunLock* lock_ = nullptr;
};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_TOOL_RUN_H_
