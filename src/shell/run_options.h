// The switches that decide how the whole run goes, read from all parameters
// before start-up: report only, keep backups. (Help, like the long options,
// is the parameter check's: see parameter_check.h.)
#ifndef KVMEDIC_SHELL_RUN_OPTIONS_H_
#define KVMEDIC_SHELL_RUN_OPTIONS_H_

#include <string>
#include <vector>

namespace kv {

struct RunOptions {
  bool report_only = false;   // -R: show every repair, change no game file
  bool keep_backups = false;  // -K: copy each game file before its first change
};

RunOptions ReadRunOptions(const std::vector<std::string>& parameters);

}  // namespace kv

#endif  // KVMEDIC_SHELL_RUN_OPTIONS_H_
