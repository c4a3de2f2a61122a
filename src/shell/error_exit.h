// The end of a run through a run-time error: the error line, its hint, and
// what failed.
#ifndef KVMEDIC_SHELL_ERROR_EXIT_H_
#define KVMEDIC_SHELL_ERROR_EXIT_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/errors.h"

namespace kv {

// Writes the error's lines, plain, to the error stream, then the line that
// says what failed, and returns the error's number, which becomes the exit
// code.
int ErrorExit(const RunTimeError& error, Console& console);

// Writes "While " + action to the error stream, when `action` is not empty:
// the last line of an error exit, and the line after a stop of the tool's
// own whose cause was not a missing file.
void ShowWhatFailed(std::string_view action, Console& console);

// Every line that a hint under the error line can show, in the order of the
// hints: the manual quotes each of them.
std::vector<std::string> ErrorHintLines();

}  // namespace kv

#endif  // KVMEDIC_SHELL_ERROR_EXIT_H_
