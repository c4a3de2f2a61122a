/*
 * Turns the process's command line into UTF-8 arguments and sets how Windows reports failures.
 * CommandArguments hands the system's line to ArgumentsOf, which splits it as wide text, and
 * converts each piece afterwards.
 */
#include "platform/win32/windows_process.h"

#include "platform/win32/windows_api.h"

#include <shellapi.h>

#include "platform/win32/wide_text.h"

namespace kv {

std::vector<std::wstring> ArgumentsOf(const wchar_t* command_line) {
  std::vector<std::wstring> arguments;
  // An empty line would be read as this program's own path alone.
  if (command_line == nullptr || *command_line == L'\0') return arguments;
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(command_line, &count);
  if (words == nullptr) return arguments;
  // Starts at 1 to leave out the program's name; the strings are copied because LocalFree releases
  // them with the array.
  for (int i = 1; i < count; ++i) arguments.emplace_back(words[i]);
  ::LocalFree(words);
  return arguments;
}

std::vector<std::string> CommandArguments() {
  std::vector<std::string> arguments;
  for (const std::wstring& argument : ArgumentsOf(::GetCommandLineW())) {
    arguments.push_back(Utf8Of(argument));
  }
  return arguments;
}

void TurnOffErrorDialogs() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                 SEM_NOOPENFILEERRORBOX);
}

}  // namespace kv
