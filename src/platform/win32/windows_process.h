// What the tool's process needs from Windows besides files, console and
// clock: its command line, and no dialog boxes.
#ifndef KVMEDIC_PLATFORM_WIN32_WINDOWS_PROCESS_H_
#define KVMEDIC_PLATFORM_WIN32_WINDOWS_PROCESS_H_

#include <string>
#include <string_view>

namespace kv {

// The command line after the program's name, as it was typed: the tool
// splits it into parameters itself, at every character of code 32 or below
// and with no quoting, so the C runtime's splitting is not used.
std::wstring_view CommandTailOf(std::wstring_view command_line);

// The tail of this process's command line, in UTF-8.
std::string CommandTail();

// Failures come back to the tool as error numbers instead of as dialog boxes
// ("insert a disk", crash reports) that would wait for someone at the board.
void TurnOffErrorDialogs();

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_WIN32_WINDOWS_PROCESS_H_
