// The run lock on Windows: a named mutex of the game's directory, and the
// data files that another program holds open for writing or locked.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/run_lock.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
#include "support/game_dir.h"

namespace kv {
namespace {

using testing::GameDir;
using State = LockAnswer::State;

TEST(Win32RunLock, OneHolderAtATimeByAnyPathAndNoFileMade) {
  GameDir dir;
  dir.WriteBlankGame();
  {
    std::unique_ptr<RunLock> first = MakeRunLock(dir.path());
    ASSERT_EQ(first->LockDirectory().state, State::kAlone);
    EXPECT_EQ(first->LockDirectory().state, State::kAlone);  // its own again
    EXPECT_EQ(MakeRunLock(dir.path())->LockDirectory().state, State::kHeld);
    // The directory is found by what it is, not by the path's spelling.
    EXPECT_EQ(MakeRunLock(dir.path() + "\\.")->LockDirectory().state, State::kHeld);
    EXPECT_TRUE(dir.Exists("KVDATA.DAT"));
  }
  EXPECT_EQ(MakeRunLock(dir.path())->LockDirectory().state, State::kAlone);
  // Another game's directory has a lock of its own.
  GameDir other;
  std::unique_ptr<RunLock> mine = MakeRunLock(dir.path());
  ASSERT_EQ(mine->LockDirectory().state, State::kAlone);
  EXPECT_EQ(MakeRunLock(other.path())->LockDirectory().state, State::kAlone);
}

HANDLE OpenAs(const std::string& path, DWORD access) {
  return ::CreateFileW(WideOf(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(Win32RunLock, ADataFileAnotherProgramWritesOrLocksIsHeld) {
  GameDir dir;
  dir.WriteBlankGame();
  std::unique_ptr<RunLock> lock = MakeRunLock(dir.path());
  const std::string path = dir.PathOf("KVDATA.DAT");
  EXPECT_EQ(lock->CheckFile("KVDATA.DAT").state, State::kAlone);
  EXPECT_EQ(lock->CheckFile("MISSING.DAT").state, State::kAlone);  // the run's open tells

  HANDLE writer = OpenAs(path, GENERIC_READ | GENERIC_WRITE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(lock->CheckFile("KVDATA.DAT").state, State::kHeld);
  ::CloseHandle(writer);
  EXPECT_EQ(lock->CheckFile("KVDATA.DAT").state, State::kAlone);

  // A reader alone is no obstacle; a reader that locks a record is.
  HANDLE reader = OpenAs(path, GENERIC_READ);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(lock->CheckFile("KVDATA.DAT").state, State::kAlone);
  OVERLAPPED record{};
  record.Offset = 126;
  ASSERT_TRUE(::LockFileEx(reader, LOCKFILE_FAIL_IMMEDIATELY, 0, 126, 0, &record));
  EXPECT_EQ(lock->CheckFile("KVDATA.DAT").state, State::kHeld);
  ::UnlockFileEx(reader, 0, 126, 0, &record);
  ::CloseHandle(reader);
  EXPECT_EQ(lock->CheckFile("KVDATA.DAT").state, State::kAlone);
}

}  // namespace
}  // namespace kv
