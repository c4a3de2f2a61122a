// The run's own files that are not yet in place: a data file's copy written
// under its temporary name, a trader file being made, a backup's ".part".
// They are kept where the handler of Ctrl-C and SIGTERM (Ctrl-Break and a
// closed console on Windows) can reach them, and it removes them before the
// run ends, so that a run stopped part way leaves none behind. What the run
// had put in place stays. A kill that cannot be handled (SIGKILL, a power
// cut) still leaves them; the next run removes a stale one before it makes
// its own.
#ifndef KVMEDIC_PLATFORM_UNPLACED_FILES_H_
#define KVMEDIC_PLATFORM_UNPLACED_FILES_H_

#include <string>

namespace kv {

// Notes `path` (as the system's calls take it, relative to the current
// directory or absolute) as one of the run's files not yet in place. At most
// kMostUnplaced are kept at once, each of at most kLongestUnplaced bytes; a
// path beyond that is not kept (and would be left by a stopped run).
void NoteUnplaced(const std::string& path);
// The file at `path` is in place, or gone: no longer the handler's to remove.
void ForgetUnplaced(const std::string& path);
// Removes every file noted and not forgotten. Safe in a signal handler: it
// takes no lock and allocates nothing.
void RemoveUnplacedFiles();

inline constexpr int kMostUnplaced = 16;
inline constexpr int kLongestUnplaced = 4096;

// Removes the file at `path`, ignoring any failure; safe in a signal
// handler. One for each system (posix/, win32/).
void RemoveFileNow(const char* path);

#ifdef _WIN32
// Installs a console handler that removes the files not yet in place on
// Ctrl-C, Ctrl-Break and a closed console, before the handlers installed
// earlier (the console's colours) and Windows' own end the process.
void RemoveUnplacedFilesOnBreak();
#endif

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_UNPLACED_FILES_H_
