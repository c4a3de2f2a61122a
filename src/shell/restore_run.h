// A run with -U: restores a backup folder instead of running the jobs, with
// no start-up load (no status file erased, no record written), so that it
// works whatever state the game's files are in.
#ifndef KVMEDIC_SHELL_RESTORE_RUN_H_
#define KVMEDIC_SHELL_RESTORE_RUN_H_

#include <string>
#include <vector>

#include "passes/pass_context.h"
#include "safeguards/backups.h"
#include "platform/file_system.h"
#include "shell/pass_entries.h"
#include "shell/run_options.h"

namespace kv {

// The line of a -U run that also names a job or names -U twice, which
// changes nothing.
inline constexpr const char* kRestoreAloneLine =
    "-U restores a backup folder and runs no other job: give it alone (with -O or -R at most). "
    "Nothing was changed.";

// Runs the restore on `files` (the top of the run's file stack; `backup`
// keeps each file before it is replaced or removed, as -K does; null under
// -R), after the title and the `notices` of the command line and the lock,
// and returns the exit code. Each line reaches the log file, flushed, before
// the change it tells of. A failure of a file operation throws RunTimeError.
int RunRestore(const std::vector<std::string>& parameters,
               const std::vector<std::string>& notices, const RunOptions& options,
               PassContext& context, PassEntries& passes, FileSystem& files, Backups* backup);

}  // namespace kv

#endif  // KVMEDIC_SHELL_RESTORE_RUN_H_
