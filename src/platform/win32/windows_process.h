// What the tool's process needs from Windows besides files, console and
// clock: its command line, and no dialog boxes.
#ifndef KVMEDIC_PLATFORM_WIN32_WINDOWS_PROCESS_H_
#define KVMEDIC_PLATFORM_WIN32_WINDOWS_PROCESS_H_

#include <string>
#include <vector>

namespace kv {

// The arguments of `command_line` after the program's name, read as Windows
// programs read them (CommandLineToArgvW): double quotes group words and are
// taken off, as a shell takes them off on Linux. The tool then splits each
// argument again at blanks, as it does on Linux, so both read a command line
// alike.
std::vector<std::wstring> ArgumentsOf(const wchar_t* command_line);

// This process's arguments, in UTF-8.
std::vector<std::string> CommandArguments();

// Failures come back to the tool as error numbers instead of as dialog boxes
// ("insert a disk", crash reports) that would wait for someone at the board.
void TurnOffErrorDialogs();

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_WIN32_WINDOWS_PROCESS_H_
