// The seam to the system's locks that keep two runs of the tool, or the tool
// and the game, from working on one game directory at once.
#ifndef KVMEDIC_PLATFORM_RUN_LOCK_H_
#define KVMEDIC_PLATFORM_RUN_LOCK_H_

#include <memory>
#include <string>

namespace kv {

// What a lock or a check found.
struct LockAnswer {
  enum class State {
    kAlone,      // the lock is this run's, or nobody else holds the file
    kHeld,       // another process holds it
    kCannotTell  // the file system cannot lock: `words` says why
  };
  State state = State::kAlone;
  std::string words;  // the system's words, with kCannotTell
};

class RunLock {
 public:
  virtual ~RunLock() = default;

  // Takes the lock of the game's directory without waiting. The lock belongs
  // to the directory itself, not to any file in it, so it makes no file and
  // holds across renames of the files; it is kept until this object goes,
  // and the system lets it go when the process ends in any way.
  virtual LockAnswer LockDirectory() = 0;
  // Whether another program holds the data file `name` (relative to the
  // game's directory) locked (POSIX), or open for writing (Windows). A file
  // that cannot be opened to look is kAlone: the run's own open of it says
  // what is wrong with it.
  virtual LockAnswer CheckFile(const std::string& name) = 0;
};

// The system's own lock for the game's directory `directory`.
std::unique_ptr<RunLock> MakeRunLock(const std::string& directory);

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_RUN_LOCK_H_
