#include "platform/unplaced_files.h"
#include "platform/win32/windows_api.h"

namespace kv {

// Called on the thread that Windows gives the console's handler; the file
// may still be open in the run (it is opened with FILE_SHARE_DELETE), and
// then goes when the process ends.
void RemoveFileNow(const char* path) {
  wchar_t wide[kLongestUnplaced];
  if (::MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, kLongestUnplaced) == 0) return;
  ::DeleteFileW(wide);
}

namespace {

BOOL WINAPI RemoveUnplacedOnBreak(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    RemoveUnplacedFiles();
  }
  return FALSE;  // the next handler goes on
}

}  // namespace

void RemoveUnplacedFilesOnBreak() { ::SetConsoleCtrlHandler(RemoveUnplacedOnBreak, TRUE); }

}  // namespace kv
