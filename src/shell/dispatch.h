// The title, the usage screen and the switch loops, in their fixed order.
#ifndef KVMEDIC_SHELL_DISPATCH_H_
#define KVMEDIC_SHELL_DISPATCH_H_

#include <string>
#include <vector>

#include "output/screen.h"
#include "shell/pass_entries.h"

namespace kv {

inline constexpr const char* kTitle =
    "KVMEDIC~5, The Korvane Database Medic - Version 0.98  04/05/92";

void ShowUsage(Screen& screen);
// The log file's name in a parameter that holds -O: its text from the third
// character on.
inline std::string LogNameOf(const std::string& parameter) {
  return parameter.size() > 2 ? parameter.substr(2) : std::string();
}
// Whether `parameter` holds the switch of a job (a pass, or -A), by the rule
// the switch loops find them by.
bool HoldsJobSwitch(const std::string& parameter);
// The sequence of -A.
void RunAllPasses(PassEntries& passes);
// Title, usage check, the `notices` of the parameter check, then one loop
// per switch in the order of the table, each running its action for every
// parameter that holds the switch. Throws EarlyStop after the usage screen.
void ProcessCommandLine(const std::vector<std::string>& parameters,
                        const std::vector<std::string>& notices, Screen& screen,
                        PassEntries& passes);

}  // namespace kv

#endif  // KVMEDIC_SHELL_DISPATCH_H_
