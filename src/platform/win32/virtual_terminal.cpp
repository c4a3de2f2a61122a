#include "platform/win32/virtual_terminal.h"

#include "platform/win32/windows_api.h"

namespace kv {

VirtualTerminal::VirtualTerminal() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || out == nullptr ||
      !::GetConsoleMode(out, &mode)) {
    return;  // a pipe, a file or no output at all: plain text
  }
  // Consoles from before Windows 10 refuse the flag: plain text there too.
  DWORD wanted = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  if (!::SetConsoleMode(out, wanted)) return;
  console_ = out;
  old_mode_ = mode;
  mode_ = StreamConsole::Mode::kTerminal;
}

VirtualTerminal::~VirtualTerminal() {
  if (console_ != nullptr) ::SetConsoleMode(console_, old_mode_);
}

}  // namespace kv
