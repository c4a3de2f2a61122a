// Remove takes an empty folder as it takes a file, on the system's own file
// system: a failed backup leaves no folder without a whole copy.
#include <gtest/gtest.h>

#include <memory>

#include "platform/errors.h"
#include "support/game_dir.h"
#include "support/native_file_system.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;
using testing::NativeFileSystem;

TEST(RemoveFolder, TakesAnEmptyFolderAndNoFolderThatHoldsAnything) {
  GameDir dir;
  NativeFileSystem files(dir.path());
  ASSERT_EQ(files.CreateDirectory("backup"), 0);
  ASSERT_EQ(files.CreateDirectory("backup/run"), 0);
  std::unique_ptr<File> file;
  ASSERT_EQ(files.CreateNew("backup/run/KVDATA.DAT", &file), 0);
  ASSERT_EQ(file->Close(), 0);

  EXPECT_NE(files.Remove("backup/run"), 0);  // it holds a file
  EXPECT_TRUE(dir.Exists("backup/run/KVDATA.DAT"));
  EXPECT_NE(files.Remove("backup"), 0);  // it holds a folder
  EXPECT_TRUE(dir.Exists("backup/run"));

  EXPECT_EQ(files.Remove("backup/run/KVDATA.DAT"), 0);
  EXPECT_EQ(files.Remove("backup/run"), 0);
  EXPECT_EQ(files.Remove("backup"), 0);
  EXPECT_FALSE(dir.Exists("backup"));
  EXPECT_EQ(files.Remove("backup"), kFileNotFound);
}

}  // namespace
}  // namespace kv
