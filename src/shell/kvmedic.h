// One whole run of the tool, on the platform it is given: the real one from
// main(), fakes in the tests.
#ifndef KVMEDIC_SHELL_KVMEDIC_H_
#define KVMEDIC_SHELL_KVMEDIC_H_

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/privileges.h"
#include "platform/run_lock.h"

namespace kv {

class PassEntries;

struct Platform {
  FileSystem& files;
  Console& console;
  Clock& clock;
  // What a run by the system's administrator keeps to; none: the run has
  // the runner's rights as they are.
  Privileges* privileges = nullptr;
  // The lock that keeps other runs out of the game's directory while this
  // one works; null where nothing else can reach the files (a test's own
  // file system in memory).
  RunLock* lock = nullptr;
};

// Runs the tool with the command-line `arguments` (without the program name)
// and returns the exit code. `passes`, when given, replaces the real passes.
int RunKvmedic(const std::vector<std::string>& arguments, Platform& platform,
               PassEntries* passes = nullptr);

}  // namespace kv

#endif  // KVMEDIC_SHELL_KVMEDIC_H_
