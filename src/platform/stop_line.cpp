#include "platform/stop_line.h"

#include <atomic>
#include <cstddef>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

namespace kv {

namespace {

// One log is open at a time; lock-free so that the handler may read them.
std::atomic<int> stop_log{-1};
std::atomic<bool> log_writing{false};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

#ifndef _WIN32
constexpr char kStoppedByInterrupt[] =
    "KVMedic was stopped by a signal (SIGINT) before it finished; "
    "files not yet put in place are unchanged\r\n";
constexpr char kStoppedByTerminate[] =
    "KVMedic was stopped by a signal (SIGTERM) before it finished; "
    "files not yet put in place are unchanged\r\n";

void WriteAll(int descriptor, const char* text, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(descriptor, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}
#endif

}  // namespace

void NoteStopLog(int descriptor) {
  if (descriptor >= 0) stop_log.store(descriptor);
}

void ForgetStopLog(int descriptor) {
  int expected = descriptor;
  stop_log.compare_exchange_strong(expected, -1);
}

void NoteLogWriting(bool writing) { log_writing.store(writing); }

#ifndef _WIN32
void WriteStopLine(int signal_number) {
  int descriptor = stop_log.load();
  if (descriptor < 0) return;
  // A write of the log's that the signal cut short may have left part of a
  // line; the stop's line then starts on a line of its own.
  if (log_writing.load()) WriteAll(descriptor, "\r\n", 2);
  if (signal_number == SIGINT) {
    WriteAll(descriptor, kStoppedByInterrupt, sizeof kStoppedByInterrupt - 1);
  } else {
    WriteAll(descriptor, kStoppedByTerminate, sizeof kStoppedByTerminate - 1);
  }
  ::fdatasync(descriptor);
}
#endif

}  // namespace kv
