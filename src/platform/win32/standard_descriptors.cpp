/*
 * Points those of descriptors 0 to 2 that lack a system handle at the null device, and the
 * matching Windows standard handle with them.
 */
#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <io.h>

#include "platform/win32/windows_api.h"

namespace kv {

void OpenClosedStandardDescriptors() {
  const DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 0; fd <= 2; ++fd) {
    HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr &&
        handle != reinterpret_cast<HANDLE>(-2)) {
      continue;
    }
    int opened = ::_open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened < 0) continue;
    // When _open already gave fd itself, closing opened would shut the descriptor just filled.
    if (opened != fd) {
      ::_dup2(opened, fd);
      ::_close(opened);
    }
    ::SetStdHandle(kStandardHandles[fd], reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
  }
}

}  // namespace kv
