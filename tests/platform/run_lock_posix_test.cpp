// The system's own run lock on POSIX: flock on the game's directory, and the
// record locks of other processes on the data files.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/run_lock.h"
#include "support/game_dir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::GameDir;
using State = LockAnswer::State;

TEST(PosixRunLock, OneHolderAtATimeByAnyPathAndNoFileMade) {
  GameDir dir;
  dir.WriteBlankGame();
  const fs::path link = fs::path(dir.path()).parent_path() /
                        (fs::path(dir.path()).filename().string() + "-link");
  fs::create_directory_symlink(dir.path(), link);
  {
    std::unique_ptr<RunLock> first = MakeRunLock(dir.path());
    ASSERT_EQ(first->LockDirectory().state, State::kAlone);
    EXPECT_EQ(first->LockDirectory().state, State::kAlone);  // taking it again is no conflict
    // Each lock is its own holder, as another process's would be: by the
    // same path, by a link, and after the files were renamed under it.
    EXPECT_EQ(MakeRunLock(dir.path())->LockDirectory().state, State::kHeld);
    EXPECT_EQ(MakeRunLock(link.string())->LockDirectory().state, State::kHeld);
    fs::rename(dir.PathOf("KVDATA.DAT"), dir.PathOf("KVDATA.NEW"));
    fs::rename(dir.PathOf("KVDATA.NEW"), dir.PathOf("KVDATA.DAT"));
    EXPECT_EQ(MakeRunLock(dir.path() + "/.")->LockDirectory().state, State::kHeld);
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      (void)entry;
      ++entries;
    }
    EXPECT_EQ(entries, 4u);  // the four data files and nothing else
  }
  // Let go with its holder.
  EXPECT_EQ(MakeRunLock(dir.path())->LockDirectory().state, State::kAlone);
  fs::remove(link);
}

// A child process that holds a record lock of `type` on bytes 126 to 251 of
// `path` until its pipe is closed; returns its pid and the pipe's end.
pid_t HoldRecordLock(const std::string& path, short type, int* release) {
  int ready[2];
  int done[2];
  if (::pipe(ready) != 0 || ::pipe(done) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    int fd = ::open(path.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 126;
    lock.l_len = 126;
    char answer = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    char ignored;
    (void)!::read(done[0], &ignored, 1);  // until the parent closes its end
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char answer = 'n';
  (void)!::read(ready[0], &answer, 1);
  ::close(ready[0]);
  *release = done[1];
  return answer == 'y' ? pid : -1;
}

TEST(PosixRunLock, ADataFileThatAnotherProcessLocksIsHeld) {
  GameDir dir;
  dir.WriteBlankGame();
  std::unique_ptr<RunLock> lock = MakeRunLock(dir.path());
  EXPECT_EQ(lock->CheckFile("KVDATA.DAT").state, State::kAlone);
  EXPECT_EQ(lock->CheckFile("MISSING.DAT").state, State::kAlone);  // the run's open tells
  const Bytes before = dir.ReadFile("KVDATA.DAT");
  // A game that locks a record to write it, or to read it.
  for (short type : {F_WRLCK, F_RDLCK}) {
    SCOPED_TRACE(type == F_WRLCK ? "write lock" : "read lock");
    int release = -1;
    pid_t holder = HoldRecordLock(dir.PathOf("KVDATA.DAT"), type, &release);
    ASSERT_GT(holder, 0);
    EXPECT_EQ(lock->CheckFile("KVDATA.DAT").state, State::kHeld);
    EXPECT_EQ(lock->CheckFile(dir.PathOf("KVDATA.DAT")).state, State::kHeld);
    EXPECT_EQ(lock->CheckFile("VESSELS.DAT").state, State::kAlone);
    ::close(release);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_EQ(lock->CheckFile("KVDATA.DAT").state, State::kAlone);
  }
  EXPECT_EQ(dir.ReadFile("KVDATA.DAT"), before);
}

}  // namespace
}  // namespace kv
