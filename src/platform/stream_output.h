// The part of StreamConsole that each system does its own way: how bytes
// reach one of the C runtime's streams, and how plain text ends a line. The
// definitions are in posix/ and win32/.
#ifndef KVMEDIC_PLATFORM_STREAM_OUTPUT_H_
#define KVMEDIC_PLATFORM_STREAM_OUTPUT_H_

#include <string_view>

namespace kv {

// Writes all of `data` to the stream `fd` (1 standard output, 2 standard
// error, or any other open stream): kNoError, or kWriteError when a write
// fails or writes nothing.
int WriteToStream(int fd, std::string_view data);

// What a CR LF of the tool's text becomes in plain text, and what ends an
// error line: the system's own line end.
std::string_view PlainLineEnd();

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_STREAM_OUTPUT_H_
