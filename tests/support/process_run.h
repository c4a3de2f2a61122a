// Runs the built tool as a separate process, as a user would: in a game
// directory, with standard output a pipe, a terminal or a pipe whose reader
// has gone.
#ifndef KVMEDIC_TESTS_SUPPORT_PROCESS_RUN_H_
#define KVMEDIC_TESTS_SUPPORT_PROCESS_RUN_H_

#include <string>
#include <vector>

namespace kv::testing {

enum class Output {
  kPipe,        // standard output and error read through pipes
  kTerminal,    // both on a pseudo-terminal, TERM=xterm
  kClosedPipe,  // standard output a pipe whose reading end is closed
  kClosedError,  // standard output a pipe, standard error closed
  kAllClosed,    // standard input, output and error all closed
};

struct ProcessResult {
  int exit_code = -1;   // -1 when killed by a signal
  int signal = 0;       // the signal that ended it, or 0
  std::string out;      // standard output (with error output on a terminal)
  std::string err;      // standard error, for the pipe modes
};

// The path of the built tool.
std::string ToolBinary();

// Whether a process of user `uid` and group `gid`, without other groups, may
// search every folder on the way to `path` and search or run `path` itself. A
// test that runs something as another user skips where the machine keeps that
// user out (a chroot whose root folder only root may enter).
bool UserCanReach(unsigned uid, unsigned gid, const std::string& path);

ProcessResult RunProcess(const std::string& directory, const std::string& binary,
                         const std::vector<std::string>& arguments, Output output);

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_PROCESS_RUN_H_
