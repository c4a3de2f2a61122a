#include "platform/win32/windows_process.h"

#include "platform/win32/windows_api.h"

#include "platform/win32/wide_text.h"

namespace kv {

std::wstring_view CommandTailOf(std::wstring_view command_line) {
  // The program's name is read as Windows reads it: up to the closing quote
  // when it starts with one, else up to the first blank or tab. Nothing in it
  // is an escape.
  std::size_t end = 0;
  if (!command_line.empty() && command_line[0] == L'"') {
    std::size_t quote = command_line.find(L'"', 1);
    end = quote == std::wstring_view::npos ? command_line.size() : quote + 1;
  } else {
    end = command_line.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = command_line.size();
  }
  return command_line.substr(end);
}

std::string CommandTail() {
  const wchar_t* command_line = ::GetCommandLineW();
  return command_line == nullptr ? std::string() : Utf8Of(CommandTailOf(command_line));
}

void TurnOffErrorDialogs() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                 SEM_NOOPENFILEERRORBOX);
}

}  // namespace kv
