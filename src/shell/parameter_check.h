// What the command line asks for before the start-up load touches any file:
// long options, switches written the Windows way ("/R"), parameters that hold
// no switch, and a log name cut at a blank.
#ifndef KVMEDIC_SHELL_PARAMETER_CHECK_H_
#define KVMEDIC_SHELL_PARAMETER_CHECK_H_

#include <string>
#include <vector>

namespace kv {

// The exit code of a command line that is refused: an unknown long option, a
// switch written "/X", or no switch in any parameter. The "invalid parameter"
// number of DOS and Windows, beside the file numbers 2 to 5.
inline constexpr int kInvalidParameter = 87;

struct ParameterCheck {
  enum class Outcome {
    kRun,      // the start-up load, then the switches
    kHelp,     // the usage screen alone (-H, --help)
    kVersion,  // the version line alone (--version)
    kRefused,  // the refusal lines, then exit code kInvalidParameter
  };
  Outcome outcome = Outcome::kRun;
  // For kRefused: the lines for the error stream, one per parameter.
  std::vector<std::string> refusals;
  // For kRun: the lines shown after the title, one per parameter that holds
  // no switch and one per log name cut at a blank.
  std::vector<std::string> notices;
};

// Reads the command-line `arguments` (as the system handed them over, before
// they are split at blanks). A refusal wins over everything; then the first of
// --help, --version and a parameter holding -H decides. No parameter, or "?"
// or "/?" first, is a run: the usage screen comes after the start-up load.
ParameterCheck CheckParameters(const std::vector<std::string>& arguments);

// The line of --version: the tool's name and its version.
std::string VersionLine();

}  // namespace kv

#endif  // KVMEDIC_SHELL_PARAMETER_CHECK_H_
