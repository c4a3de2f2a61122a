/*
 * Writes bytes to a descriptor until all are out or an error ends it, and picks the console mode
 * from standard output and TERM.
 */
#include "platform/stream_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "platform/stream_console.h"

namespace kv {

int WriteToStream(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kWriteError;
    // A write may take only part: of 10 bytes with 4 taken, the next round sends 6.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return kNoError;
}

std::string_view PlainLineEnd() { return "\n"; }

StreamConsole::Mode StreamConsole::DetectMode() {
  const char* term = std::getenv("TERM");
  if (::isatty(1) && term != nullptr && *term != '\0' &&
      std::strcmp(term, "dumb") != 0) {
    return Mode::kTerminal;
  }
  return Mode::kPlain;
}

}  // namespace kv
