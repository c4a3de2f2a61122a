/*
 * Runs the POSIX file layer on real files in a scratch folder. GameDir writes the starting files
 * and reads the results back by its own route, while PosixFileSystem, built on the same path, does
 * the work under test. The first test needs no files: it checks how an errno and the operation
 * that met it become one error number, and the failing opens further down meet such numbers
 * through real system calls.
 */
#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include "platform/errors.h"
#include "support/game_dir.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;

// EINVAL stands here three times because the operation decides its number: 5 from an open, 100
// from a read, 101 from a write.
TEST(ErrorNumberOf, FollowsTheTable) {
  struct Case {
    int error;
    Operation operation;
    int number;
  };
  const Case cases[] = {
      {ENOENT, Operation::kOpen, 2},       {ENOTDIR, Operation::kOpen, 3},
      {ENAMETOOLONG, Operation::kOpen, 3}, {ELOOP, Operation::kOpen, 3},
      {EMFILE, Operation::kOpen, 4},       {ENFILE, Operation::kOpen, 4},
      {EACCES, Operation::kOpen, 5},       {EPERM, Operation::kOpen, 5},
      {EROFS, Operation::kOpen, 5},        {EISDIR, Operation::kOpen, 5},
      {ETXTBSY, Operation::kOpen, 5},      {EBUSY, Operation::kOpen, 5},
      {ENOSPC, Operation::kWrite, 101},    {EDQUOT, Operation::kWrite, 101},
      {EFBIG, Operation::kWrite, 101},     {EIO, Operation::kWrite, 101},
      {EINVAL, Operation::kOpen, 5},       {EINVAL, Operation::kRead, 100},
      {EINVAL, Operation::kWrite, 101},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorNumberOf(c.error, c.operation), c.number) << c.error;
  }
}

// Needs a file system that tells letter case apart, or the three spellings would be one file. The
// exact name is written last, since from then on it hides the others. "KvData.dat" is made second
// yet found first: 'K' sorts before 'k'.
TEST(PosixFileSystem, FindsAFileByExactNameThenIgnoringCase) {
  GameDir dir;
  PosixFileSystem files(dir.path());
  EXPECT_EQ(files.Find("KVDATA.DAT").result, Lookup::Result::kNotThere);
  dir.WriteFile("kvdata.DAT", Bytes{1});
  dir.WriteFile("KvData.dat", Bytes{2});
  EXPECT_EQ(files.Find("KVDATA.DAT").name, "KvData.dat");  // first in sorted order
  dir.WriteFile("KVDATA.DAT", Bytes{3});
  EXPECT_EQ(files.Find("KVDATA.DAT").name, "KVDATA.DAT");
}

TEST(PosixFileSystem, ReadsAndWritesWholeBlocks) {
  GameDir dir;
  dir.WriteFile("f", Bytes(10, 7));
  PosixFileSystem files(dir.path());
  std::unique_ptr<File> file;
  ASSERT_EQ(files.OpenForUpdate("f", &file), 0);
  Bytes block(4);
  // Bytes 6 to 9 are the last four of ten, so this read just fits; from 7 only three are left, and
  // a partial block counts as a failure.
  EXPECT_EQ(file->ReadAt(6, block), 0);
  EXPECT_EQ(file->ReadAt(7, block), kReadError);  // ends short
  EXPECT_EQ(file->ReadAt(10, block), kReadError);  // at the end
  const Bytes data = {1, 2, 3};
  EXPECT_EQ(file->WriteAt(2, data), 0);
  std::uint64_t length = 0;
  EXPECT_EQ(file->Length(&length), 0);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(file->Sync(), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(dir.ReadFile("f"), (Bytes{7, 7, 1, 2, 3, 7, 7, 7, 7, 7}));
}

TEST(PosixFileSystem, OpenFailuresCarryTheirNumbers) {
  GameDir dir;
  PosixFileSystem files(dir.path());
  std::unique_ptr<File> file;
  EXPECT_EQ(files.OpenForUpdate("missing", &file), kFileNotFound);
  EXPECT_EQ(files.OpenForUpdate("missing/inside", &file), kFileNotFound);
  dir.WriteFile("plain", Bytes{1});
  EXPECT_EQ(files.OpenForUpdate("plain/inside", &file), kBadPath);
  ASSERT_EQ(::mkdir(dir.PathOf("folder").c_str(), 0755), 0);
  EXPECT_EQ(files.OpenForUpdate("folder", &file), kAccessDenied);
  // Still null after all four failed opens.
  EXPECT_EQ(file, nullptr);
}

TEST(PosixFileSystem, CreateNewMakesAnEmptyFileAndRenameReplaces) {
  GameDir dir;
  dir.WriteFile("old", Bytes(5, 1));
  PosixFileSystem files(dir.path());
  std::unique_ptr<File> file;
  ASSERT_EQ(files.CreateNew("new", &file), 0);
  // Starts at 99 so that the 0 below must have come from Length.
  std::uint64_t length = 99;
  EXPECT_EQ(file->Length(&length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(files.Rename("new", "old"), 0);
  EXPECT_EQ(files.SyncDirectory(""), 0);
  EXPECT_FALSE(dir.Exists("new"));
  EXPECT_EQ(dir.SizeOf("old"), 0u);
  EXPECT_EQ(files.Remove("old"), 0);
  EXPECT_EQ(files.Remove("old"), kFileNotFound);
}

}  // namespace
}  // namespace kv
