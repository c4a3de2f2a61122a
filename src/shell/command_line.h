// The command line: its words, and the switches found inside them.
#ifndef KVMEDIC_SHELL_COMMAND_LINE_H_
#define KVMEDIC_SHELL_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Every switch letter of the tool: the log and the jobs of the switch table
// (dispatch), the run options -R, -K and -U, and -H.
inline constexpr std::string_view kSwitchLetters = "OABCDEPSTNFLRKHU";

// The parameters of the command line: its arguments split again at every
// character with a code of 32 or below, with no quoting and no escaping.
std::vector<std::string> SplitParameters(const std::vector<std::string>& arguments);

// Whether `parameter` is a long option ("--help", "--version"): it begins
// with two dashes and is never read for switch letters.
bool IsLongOption(std::string_view parameter);

// Whether `parameter` holds the switch of `letter` (an upper-case letter):
// "-" and the letter in either case, anywhere in the parameter. A long option
// holds none.
bool HoldsSwitch(std::string_view parameter, char letter);

// Whether `parameter` holds any of the tool's switches.
bool HoldsAnySwitch(std::string_view parameter);

}  // namespace kv

#endif  // KVMEDIC_SHELL_COMMAND_LINE_H_
