// The terminal's own colours, put back when a run is stopped by a signal
// (Ctrl-C, kill): the console resets them at the end of a run, but a run
// ended by SIGINT or SIGTERM never gets there and would leave the shell in
// the tool's colours.
#ifndef KVMEDIC_PLATFORM_POSIX_COLOUR_RESET_H_
#define KVMEDIC_PLATFORM_POSIX_COLOUR_RESET_H_

namespace kv {

// Installs the handler of SIGINT and SIGTERM: it removes the run's files not
// yet in place (unplaced_files.h), appends the stop's line to the log
// (stop_line.h), writes the reset sequence to standard output when `terminal`
// is true (the console is in colour), then ends the process by the same
// signal with its default action, as it would have ended without the
// handler. A signal that the tool was started with ignored stays ignored.
void ResetColoursOnSignals(bool terminal);

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_POSIX_COLOUR_RESET_H_
