// Standard output's console on Windows, set up for the run: the console's
// processing of ANSI sequences is turned on when it takes it, and its own
// mode comes back at the end of the run, and with its own colours when
// Ctrl-C or Ctrl-Break stops the run.
#ifndef KVMEDIC_PLATFORM_WIN32_VIRTUAL_TERMINAL_H_
#define KVMEDIC_PLATFORM_WIN32_VIRTUAL_TERMINAL_H_

#include "platform/stream_console.h"

namespace kv {

class VirtualTerminal {
 public:
  VirtualTerminal();
  // Gives the console its mode from before the run back.
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  // kTerminal when standard output is a console that took the sequences;
  // kPlain for a console that does not take them, and for a pipe or a file.
  StreamConsole::Mode mode() const { return mode_; }

 private:
  StreamConsole::Mode mode_ = StreamConsole::Mode::kPlain;
  void* console_ = nullptr;     // the console's handle, when its mode changed
  unsigned long old_mode_ = 0;  // the mode to give back
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_WIN32_VIRTUAL_TERMINAL_H_
