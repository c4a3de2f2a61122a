#include "platform/posix/colour_reset.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/stop_line.h"
#include "platform/unplaced_files.h"

namespace kv {

namespace {

volatile sig_atomic_t terminal_mode = 0;

// Runs in the signal's context: unlink(2), write(2), fdatasync(2) and
// raise(3) only. The handler was reset to the default on entry
// (SA_RESETHAND), so the raised signal ends the process once this returns
// and the signal is unblocked.
extern "C" void ResetColoursAndStop(int signal_number) {
  // The run's files not yet in place go first: a copy half written, a
  // trader file not yet under its name, a backup's ".part".
  RemoveUnplacedFiles();
  // Then the log's last line, so that it never reads as a finished run.
  WriteStopLine(signal_number);
  if (terminal_mode != 0) {
    static const char kReset[] = "\x1b[0m";
    ssize_t ignored = ::write(1, kReset, sizeof kReset - 1);
    (void)ignored;
  }
  ::raise(signal_number);
}

}  // namespace

void ResetColoursOnSignals(bool terminal) {
  terminal_mode = terminal ? 1 : 0;
  struct sigaction action = {};
  action.sa_handler = ResetColoursAndStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signal_number : {SIGINT, SIGTERM}) {
    // A signal ignored by whoever started the tool (nohup, a background job
    // of a shell without job control) stays ignored.
    struct sigaction old = {};
    if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace kv
