#include "platform/stream_output.h"

#include <io.h>

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "platform/win32/wide_text.h"

namespace kv {

namespace {

// Large writes go in pieces that a DWORD count and a console can take.
constexpr std::size_t kChunk = 16 * 1024;

int WriteToConsole(HANDLE console, std::string_view data) {
  // A console takes UTF-16, whatever its code page: the full block and any
  // other character of the UTF-8 text come out as themselves.
  std::wstring wide = WideOf(data);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD count = static_cast<DWORD>(std::min(rest.size(), kChunk));
    DWORD written = 0;
    if (!::WriteConsoleW(console, rest.data(), count, &written, nullptr) ||
        written == 0) {
      return kWriteError;
    }
    rest.remove_prefix(std::min<std::size_t>(written, rest.size()));
  }
  return kNoError;
}

}  // namespace

int WriteToStream(int fd, std::string_view data) {
  intptr_t os_handle = ::_get_osfhandle(fd);
  HANDLE handle = reinterpret_cast<HANDLE>(os_handle);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return kWriteError;
  DWORD console_mode = 0;
  if (::GetConsoleMode(handle, &console_mode)) {
    return WriteToConsole(handle, data);
  }
  // A pipe or a file gets the bytes as they are; a pipe whose reader has
  // gone fails the write (ERROR_NO_DATA), which is a failed write as on POSIX.
  while (!data.empty()) {
    DWORD count = static_cast<DWORD>(std::min(data.size(), kChunk));
    DWORD written = 0;
    if (!::WriteFile(handle, data.data(), count, &written, nullptr) ||
        written == 0) {
      return kWriteError;
    }
    data.remove_prefix(std::min<std::size_t>(written, data.size()));
  }
  return kNoError;
}

std::string_view PlainLineEnd() { return "\r\n"; }

}  // namespace kv
