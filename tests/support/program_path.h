// Finds an installed program on the search path, for tests that drive other
// programs (a terminal multiplexer, a man page checker).
#ifndef KVMEDIC_TESTS_SUPPORT_PROGRAM_PATH_H_
#define KVMEDIC_TESTS_SUPPORT_PROGRAM_PATH_H_

#include <string>

namespace kv::testing {

// The full path of the executable `name` in a directory of PATH, or the empty
// string when there is none.
std::string ProgramPath(const std::string& name);

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_PROGRAM_PATH_H_
