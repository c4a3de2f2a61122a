// What a run by root does before the first lookup of a game file, so that it
// gets no more than the game's own users: in a game directory that another
// user owns, it opens the logs named outside the game as root and then works
// as the owner; in one that root owns, it stops when a name it would follow
// leads through a link that another user could have made.
#ifndef KVMEDIC_SHELL_ROOT_RIGHTS_H_
#define KVMEDIC_SHELL_ROOT_RIGHTS_H_

#include <string>
#include <vector>

#include "database/game_files.h"
#include "output/log.h"
#include "platform/file_system.h"
#include "platform/privileges.h"
#include "shell/run_options.h"

namespace kv {

// "" when the run goes on, else the one line that stops it before it has
// changed anything. `log_files` is the file system the log opens through.
std::string KeepToGameUsersRights(Privileges& privileges,
                                  const std::vector<std::string>& parameters,
                                  const RunOptions& options, GameFiles& files, Log& log,
                                  FileSystem& log_files);

}  // namespace kv

#endif  // KVMEDIC_SHELL_ROOT_RIGHTS_H_
