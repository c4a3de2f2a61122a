// kvmedic: checks and mends the record files of the game in the current
// directory. Wires the real platform to the shell and returns the exit code.
#include <csignal>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "platform/stream_console.h"
#include "platform/posix/system_clock.h"
#include "shell/kvmedic.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output is a failed write (error 101), not a
  // reason to be killed.
  std::signal(SIGPIPE, SIG_IGN);

  kv::PosixFileSystem files(".");
  kv::StreamConsole console(kv::StreamConsole::DetectMode());
  kv::SystemClock clock;
  kv::Platform platform{files, console, clock};
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return kv::RunKvmedic(arguments, platform);
}
