// The last line of the log of a run that Ctrl-C or SIGTERM stops. The log
// being written notes its descriptor here when it opens and forgets it when
// it closes; the signal's handler appends the line, prepared in advance, to
// the descriptor noted, so that the log of a stopped run never reads as a
// finished one. A kill that cannot be handled (SIGKILL, a power cut) still
// leaves the log without it. Windows' console handler writes no such line.
#ifndef KVMEDIC_PLATFORM_STOP_LINE_H_
#define KVMEDIC_PLATFORM_STOP_LINE_H_

namespace kv {

// The log's file is open on `descriptor` (opened for appending); a negative
// one notes nothing.
void NoteStopLog(int descriptor);
// The log on `descriptor` is closed, or closing: no longer the handler's.
void ForgetStopLog(int descriptor);
// The log's own write of whole lines starts (true) or has ended (false); a
// stop in between starts its line on a line of its own.
void NoteLogWriting(bool writing);
#ifndef _WIN32
// Appends the stop's line for `signal_number` (SIGINT or SIGTERM) to the log
// noted, if any. Safe in a signal handler: write(2) only, no lock, no
// allocation.
void WriteStopLine(int signal_number);
#endif

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_STOP_LINE_H_
