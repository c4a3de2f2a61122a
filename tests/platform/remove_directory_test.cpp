// RemoveDirectory on the system's own file system: it takes an empty folder
// only, so that a failed backup's cleanup never loses a copy.
#include <gtest/gtest.h>

#include <memory>

#include "platform/errors.h"
#include "support/game_dir.h"
#include "support/native_file_system.h"

namespace kv {
namespace {

using testing::GameDir;
using testing::NativeFileSystem;

TEST(RemoveDirectory, TakesAnEmptyFolderAndNothingElse) {
  GameDir dir;
  NativeFileSystem files(dir.path());
  ASSERT_EQ(files.CreateDirectory("backup"), 0);
  ASSERT_EQ(files.CreateDirectory("backup/run"), 0);
  std::unique_ptr<File> file;
  ASSERT_EQ(files.CreateNew("backup/run/KVDATA.DAT", &file), 0);
  ASSERT_EQ(file->Close(), 0);

  EXPECT_NE(files.RemoveDirectory("backup/run"), 0);  // it holds a file
  EXPECT_NE(files.RemoveDirectory("backup"), 0);      // it holds a folder
  EXPECT_NE(files.RemoveDirectory("backup/run/KVDATA.DAT"), 0);  // no folder
  EXPECT_TRUE(dir.Exists("backup/run/KVDATA.DAT"));

  EXPECT_EQ(files.Remove("backup/run/KVDATA.DAT"), 0);
  EXPECT_EQ(files.RemoveDirectory("backup/run"), 0);
  EXPECT_EQ(files.RemoveDirectory("backup"), 0);
  EXPECT_FALSE(dir.Exists("backup"));
  EXPECT_EQ(files.RemoveDirectory("backup"), kFileNotFound);
}

}  // namespace
}  // namespace kv
