// The command line: its words, and the switches found inside them.
#ifndef KVMEDIC_SHELL_COMMAND_LINE_H_
#define KVMEDIC_SHELL_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The parameters of the command line: its arguments split again at every
// character with a code of 32 or below, with no quoting and no escaping.
std::vector<std::string> SplitParameters(const std::vector<std::string>& arguments);

// Whether `parameter` holds the switch of `letter` (an upper-case letter):
// "-" and the letter in either case, anywhere in the parameter.
bool HoldsSwitch(std::string_view parameter, char letter);

}  // namespace kv

#endif  // KVMEDIC_SHELL_COMMAND_LINE_H_
