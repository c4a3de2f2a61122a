// The switches that decide how the whole run goes, read from all parameters
// before start-up: report only, keep backups, restore. (Help, like the long
// options, is the parameter check's: see parameter_check.h.)
#ifndef KVMEDIC_SHELL_RUN_OPTIONS_H_
#define KVMEDIC_SHELL_RUN_OPTIONS_H_

#include <string>
#include <vector>

namespace kv {

struct RunOptions {
  bool report_only = false;   // -R: show every repair, change no game file
  bool keep_backups = false;  // -K: copy each game file before its first change
  // -U: restore a backup folder instead of a run's jobs. Only a parameter
  // that begins with -U or -u is it; what follows names the folder.
  bool restore = false;
  std::string restore_folder;  // "" for the newest
  int restore_parameters = 0;  // how many parameters begin with -U
};

RunOptions ReadRunOptions(const std::vector<std::string>& parameters);

}  // namespace kv

#endif  // KVMEDIC_SHELL_RUN_OPTIONS_H_
