// How a run by the system's administrator keeps to the rights of the game's
// own users. The game's directory is written by the game's user and by the
// door programs it runs, so whatever a name there leads to may be that user's
// choice: a run as root works as the directory's owner where another user
// owns it, and elsewhere follows no link that another user could have made.
#ifndef KVMEDIC_PLATFORM_PRIVILEGES_H_
#define KVMEDIC_PLATFORM_PRIVILEGES_H_

#include <string>

namespace kv {

class Privileges {
 public:
  enum class Runner {
    kUser,          // an ordinary user: the system's own checks are the user's
    kRootForOwner,  // root, in a game directory that another user owns
    kRoot,          // root (an administrator), in a directory root owns
  };

  virtual ~Privileges() = default;

  virtual Runner Who() = 0;
  // Whether the log file `name` (relative to the game's directory, or
  // absolute) lies in a folder that is reached without passing through the
  // game's directory or a folder below it, links followed: such a log is
  // what root asked for outside the game and is opened with root's rights.
  virtual bool OutsideGame(const std::string& name) = 0;
  // "" when every link on the way to `name` (each folder part and the name
  // itself, links followed) is one that only root could have made, or lies
  // in a folder that only its owner, root, may write; else words that name
  // the first other link and say why it is not followed.
  virtual std::string CheckLinks(const std::string& name) = 0;
  // Takes the group, the supplementary groups and the user of the game
  // directory's owner, for good: "" on success, else words that say what
  // failed (the run then stops).
  virtual std::string SwitchToOwner() = 0;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_PRIVILEGES_H_
