#include "safeguards/run_alone.h"

#include "platform/errors.h"

namespace kv {

namespace {

std::string CannotMakeSureLine(const std::string& words) {
  return "KVMEDIC could not make sure that it runs alone in this directory (" + words +
         "); going on.";
}

}  // namespace

RunAloneAnswer MakeSureRunsAlone(RunLock& lock, FileSystem& files,
                                 const std::vector<std::string>& data_files) {
  RunAloneAnswer answer;
  LockAnswer directory = lock.LockDirectory();
  if (directory.state == LockAnswer::State::kHeld) {
    return RunAloneAnswer{kLockViolation, kAnotherRunLine};
  }
  if (directory.state == LockAnswer::State::kCannotTell) {
    answer.line = CannotMakeSureLine(directory.words);
  }
  for (const std::string& name : data_files) {
    // A file that is not there, or whose lookup could not tell, is left to
    // the open that the run makes of it.
    Lookup found = files.Find(name);
    if (!found.found()) continue;
    LockAnswer file = lock.CheckFile(found.name);
    if (file.state == LockAnswer::State::kHeld) {
      return RunAloneAnswer{kLockViolation, "Another program holds " + found.name +
                                                " locked or open for writing; nothing was changed."};
    }
    if (file.state == LockAnswer::State::kCannotTell && answer.line.empty()) {
      answer.line = CannotMakeSureLine(file.words);
    }
  }
  return answer;
}

}  // namespace kv
