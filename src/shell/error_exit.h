// The end of a run through a run-time error: the error line and its hint.
#ifndef KVMEDIC_SHELL_ERROR_EXIT_H_
#define KVMEDIC_SHELL_ERROR_EXIT_H_

#include "platform/console.h"

namespace kv {

// Writes the error's lines, plain, to the error stream and returns `code`,
// which becomes the exit code.
int ErrorExit(int code, Console& console);

}  // namespace kv

#endif  // KVMEDIC_SHELL_ERROR_EXIT_H_
