// ListFolder on the system's file system and on the memory and power-cut
// test file systems: the names in one folder, sorted, and nothing from the
// folders below or beside it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/game_dir.h"
#include "support/memory_file_system.h"
#include "support/native_file_system.h"
#include "support/power_cut_file_system.h"

namespace kv {
namespace {

using Names = std::vector<std::string>;
using testing::GameDir;

void MakeFile(FileSystem& files, const std::string& name) {
  std::unique_ptr<File> file;
  ASSERT_EQ(files.CreateNew(name, &file), kNoError) << name;
  ASSERT_EQ(file->Close(), kNoError);
}

// Lays out a game directory with a backup folder through `files` and checks
// what each folder lists.
void CheckListings(FileSystem& files) {
  MakeFile(files, "XENOS.DAT");
  MakeFile(files, "KVDATA.DAT");
  ASSERT_EQ(files.CreateDirectory("kvmedic-backup"), kNoError);
  ASSERT_EQ(files.CreateDirectory("kvmedic-backup/20261226-013000-10"), kNoError);
  ASSERT_EQ(files.CreateDirectory("kvmedic-backup/20261226-013000-9"), kNoError);
  MakeFile(files, "kvmedic-backup/20261226-013000-9/KVDATA.DAT");
  MakeFile(files, "kvmedic-backup/20261226-013000-9/SHA256SUMS");

  Names names;
  ASSERT_EQ(files.ListFolder("", &names), kNoError);
  // Exactly the names made here: each file system starts empty.
  EXPECT_EQ(names, (Names{"KVDATA.DAT", "XENOS.DAT", "kvmedic-backup"}));
  ASSERT_EQ(files.ListFolder("kvmedic-backup", &names), kNoError);
  EXPECT_EQ(names, (Names{"20261226-013000-10", "20261226-013000-9"}));
  ASSERT_EQ(files.ListFolder("kvmedic-backup/20261226-013000-9", &names), kNoError);
  EXPECT_EQ(names, (Names{"KVDATA.DAT", "SHA256SUMS"}));
  ASSERT_EQ(files.ListFolder("kvmedic-backup/20261226-013000-10", &names), kNoError);
  EXPECT_EQ(names, Names{});

  ASSERT_EQ(files.Remove("XENOS.DAT"), kNoError);
  ASSERT_EQ(files.ListFolder("", &names), kNoError);
  EXPECT_EQ(names, (Names{"KVDATA.DAT", "kvmedic-backup"}));

  EXPECT_EQ(files.ListFolder("kvmedic-backup/20261226-013001", &names), kFileNotFound);
  EXPECT_NE(files.ListFolder("KVDATA.DAT", &names), kNoError);  // no folder
}

TEST(ListFolder, GivesEachFolderItsOwnNamesSorted) {
  {
    SCOPED_TRACE("the system's file system");
    GameDir dir;
    testing::NativeFileSystem files(dir.path());
    CheckListings(files);
  }
  {
    SCOPED_TRACE("the memory file system");
    testing::MemoryFileSystem files;
    CheckListings(files);
  }
  {
    SCOPED_TRACE("the power-cut file system");
    testing::PowerCutFileSystem files;
    CheckListings(files);
  }
}

}  // namespace
}  // namespace kv
