// Runs the Windows build's kvmedic.exe under Wine, as RunProcess runs the
// Linux tool: in a game directory, on a pipe or a pseudo-terminal.
#ifndef KVMEDIC_TESTS_WINE_WINE_RUN_H_
#define KVMEDIC_TESTS_WINE_WINE_RUN_H_

#include <string>
#include <vector>

#include "support/process_run.h"

namespace kv::testing {

ProcessResult RunUnderWine(const std::string& directory,
                           const std::vector<std::string>& arguments, Output output);

// Runs one of Wine's own programs (such as "attrib") in `directory`.
ProcessResult RunWineProgram(const std::string& directory,
                             const std::vector<std::string>& command);

// `text` with every CR LF turned into LF: Windows' line ends as Linux writes
// them.
std::string WithLfLineEnds(const std::string& text);

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_WINE_WINE_RUN_H_
