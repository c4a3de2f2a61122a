#include "platform/win32/virtual_terminal.h"

#include "platform/win32/windows_api.h"

namespace kv {

namespace {

// The console whose mode the run changed, for the handler of Ctrl-C and
// Ctrl-Break, which Windows calls on a thread of its own.
HANDLE changed_console = nullptr;
DWORD console_mode_before = 0;

// Puts the console's own colours and mode back, then lets the next handler
// (Windows' own, which ends the process) do what it would have done.
BOOL WINAPI RestoreConsoleOnBreak(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    static const char kReset[] = "\x1b[0m";
    DWORD written = 0;
    ::WriteFile(changed_console, kReset, sizeof kReset - 1, &written, nullptr);
    ::SetConsoleMode(changed_console, console_mode_before);
  }
  return FALSE;
}

}  // namespace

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
  changed_console = out;
  console_mode_before = mode;
  ::SetConsoleCtrlHandler(RestoreConsoleOnBreak, TRUE);
}

VirtualTerminal::~VirtualTerminal() {
  if (console_ == nullptr) return;
  ::SetConsoleCtrlHandler(RestoreConsoleOnBreak, FALSE);
  ::SetConsoleMode(console_, old_mode_);
}

}  // namespace kv
