// The owner, group, mode and time that a backup and its folders get, on real
// files: the backup those of its original (a hard link by being the same
// file, a copy by being given them), the folders those of the game's
// directory, whatever the runner's umask.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_operations.h"
#include "platform/file_system_wrapper.h"
#include "platform/posix/posix_file_system.h"
#include "safeguards/backups.h"
#include "support/fixed_clock.h"
#include "support/game_dir.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::FixedClock;
using testing::GameDir;

const std::string kFolder = std::string(kBackupRoot) + "/20240307-091502";

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A umask that would take every bit but the owner's from what is made.
class TightUmask {
 public:
  TightUmask() : old_(::umask(077)) {}
  ~TightUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

// A file system that makes no hard links, as FAT does not: backups are
// copies there.
class WithoutLinks : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  Status HardLink(const std::string& from, const std::string& to) override {
    return Status(kAccessDenied, ActionText(kLinking, from, to));
  }
};

class BackupAttributes : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dir_.WriteFile("KVDATA.DAT", Bytes(5000, 3));
    ASSERT_EQ(::chmod(dir_.PathOf("KVDATA.DAT").c_str(), 0664), 0);
    ASSERT_EQ(::chmod(dir_.path().c_str(), 02775), 0);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir_.PathOf("KVDATA.DAT").c_str(), times, 0), 0);
  }

  // Backs up KVDATA.DAT: as a hard link, or (the parameter) as a copy.
  void BackUp() {
    TightUmask umask;
    PosixFileSystem posix(dir_.path());
    WithoutLinks without_links(posix);
    FileSystem& files = GetParam() ? static_cast<FileSystem&>(without_links) : posix;
    Backups backups(files, clock_, [](const std::string&) {});
    backups.WriteBackupFolder({{"KVDATA.DAT", "KVDATA.DAT"}});
    EXPECT_EQ(dir_.ReadFile(kFolder + "/KVDATA.DAT"), Bytes(5000, 3));
    const bool linked = StatOf(dir_.PathOf(kFolder + "/KVDATA.DAT")).st_ino ==
                        StatOf(dir_.PathOf("KVDATA.DAT")).st_ino;
    EXPECT_EQ(linked, !GetParam());
  }

  // The owner, group and mode of the copy are its original's, and those of
  // both folders the game directory's.
  void ExpectOwnersAndModes() {
    struct stat original = StatOf(dir_.PathOf("KVDATA.DAT"));
    struct stat copy = StatOf(dir_.PathOf(kFolder + "/KVDATA.DAT"));
    EXPECT_EQ(copy.st_uid, original.st_uid);
    EXPECT_EQ(copy.st_gid, original.st_gid);
    EXPECT_EQ(copy.st_mode & 07777, 0664u);
    struct stat game = StatOf(dir_.path());
    for (const std::string& folder : {std::string(kBackupRoot), kFolder}) {
      struct stat st = StatOf(dir_.PathOf(folder));
      EXPECT_EQ(st.st_uid, game.st_uid) << folder;
      EXPECT_EQ(st.st_gid, game.st_gid) << folder;
      EXPECT_EQ(st.st_mode & 07777, 02775u) << folder;
    }
  }

  GameDir dir_;
  FixedClock clock_;
};

TEST_P(BackupAttributes, KeepsItsOriginalsModeAndTime) {
  BackUp();
  ExpectOwnersAndModes();
  struct stat copy = StatOf(dir_.PathOf(kFolder + "/KVDATA.DAT"));
  EXPECT_EQ(copy.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(copy.st_mtim.tv_nsec, 123456789);
}

TEST_P(BackupAttributes, AsRootBackupAndFoldersKeepTheGameUsersOwnership) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to a second user";
  // A second user and group, which need not have a name.
  constexpr uid_t kUser = 4242;
  constexpr gid_t kGroup = 4343;
  ASSERT_EQ(::chown(dir_.path().c_str(), kUser, kGroup), 0);
  ASSERT_EQ(::chown(dir_.PathOf("KVDATA.DAT").c_str(), kUser, kGroup), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 02775), 0);  // chown cleared the set-group bit
  BackUp();
  ExpectOwnersAndModes();
  EXPECT_EQ(StatOf(dir_.PathOf(kFolder + "/KVDATA.DAT")).st_uid, kUser);
}

INSTANTIATE_TEST_SUITE_P(LinkAndCopy, BackupAttributes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Copy" : "HardLink"; });

}  // namespace
}  // namespace kv
