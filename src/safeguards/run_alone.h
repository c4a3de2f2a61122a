// One run at a time: before a run reads or writes any game file it takes the
// game directory's lock and looks at each data file for another program's
// lock, so that two runs, or a run and the game, never work on the files
// together.
#ifndef KVMEDIC_SAFEGUARDS_RUN_ALONE_H_
#define KVMEDIC_SAFEGUARDS_RUN_ALONE_H_

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/run_lock.h"

namespace kv {

struct RunAloneAnswer {
  // kLockViolation: the run must change nothing and end with it.
  int code = 0;
  // The refusal, or the line that says the run could not make sure it runs
  // alone and goes on; empty when it runs alone.
  std::string line;
};

inline constexpr const char* kAnotherRunLine =
    "Another run of KVMEDIC is working in this directory; nothing was changed.";

// Takes `lock`'s directory lock and checks each of `data_files` that `files`
// finds (in any letter case). The lock stays with `lock`.
RunAloneAnswer MakeSureRunsAlone(RunLock& lock, FileSystem& files,
                                 const std::vector<std::string>& data_files);

}  // namespace kv

#endif  // KVMEDIC_SAFEGUARDS_RUN_ALONE_H_
