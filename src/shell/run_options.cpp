/*
 * R and K are looked for in all parameters through HoldsSwitch, while restore takes a parameter
 * that begins with -U or -u, because the rest of it is the folder name.
 */
#include "shell/run_options.h"

#include <algorithm>

#include "shell/command_line.h"

namespace kv {

namespace {

bool AnyHolds(const std::vector<std::string>& parameters, char letter) {
  return std::any_of(parameters.begin(), parameters.end(),
                     [&](const std::string& p) { return HoldsSwitch(p, letter); });
}

}  // namespace

RunOptions ReadRunOptions(const std::vector<std::string>& parameters) {
  RunOptions options;
  options.report_only = AnyHolds(parameters, 'R');
  options.keep_backups = AnyHolds(parameters, 'K');
  for (const std::string& parameter : parameters) {
    if (parameter.size() < 2 || parameter[0] != '-' || (parameter[1] != 'U' && parameter[1] != 'u')) {
      continue;
    }
    // The first such parameter names the folder and later ones are just counted: -Uold then -Unew
    // leaves "old" and a count of 2.
    if (!options.restore) options.restore_folder = parameter.substr(2);
    options.restore = true;
    ++options.restore_parameters;
  }
  return options;
}

}  // namespace kv
