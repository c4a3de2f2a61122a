// The list of the run's files not yet in place, kept by the file system
// layer that sees them made, placed and removed, and emptied by the handler
// of Ctrl-C.
#include "safeguards/unplaced_file_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/unplaced_files.h"
#include "support/game_dir.h"
#include "support/native_file_system.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;
using testing::NativeFileSystem;

bool EndsInNew(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".NEW") == 0;
}

TEST(UnplacedFiles, TheHandlerRemovesOnlyTheTemporaryFilesNotYetInPlace) {
  GameDir dir;
  dir.WriteFile("STALE.NEW", Bytes{1});
  NativeFileSystem system_files(dir.path());
  UnplacedFileSystem files(system_files, dir.path(), EndsInNew);
  const Bytes block = {1, 2, 3};

  std::unique_ptr<File> written, placed, removed, kept, stale;
  ASSERT_EQ(files.CreateNew("WRITTEN.NEW", &written), 0);  // being written
  ASSERT_EQ(written->WriteAt(0, block), 0);
  ASSERT_EQ(files.CreateNew("PLACED.NEW", &placed), 0);  // then put in place
  placed.reset();
  ASSERT_EQ(files.Rename("PLACED.NEW", "PLACED.DAT"), 0);
  ASSERT_EQ(files.CreateNew("MADE.NEW", &placed), 0);  // put in place, never replacing
  placed.reset();
  ASSERT_EQ(files.RenameNoReplace("MADE.NEW", "MADE.DAT"), 0);
  ASSERT_EQ(files.CreateNew("REMOVED.NEW", &removed), 0);  // given up
  removed.reset();
  ASSERT_EQ(files.Remove("REMOVED.NEW"), 0);
  ASSERT_EQ(files.CreateNew("KEPT.DAT", &kept), 0);  // no temporary name
  // A name that is there already is not the run's to remove.
  ASSERT_NE(files.CreateNew("STALE.NEW", &stale), 0);

  RemoveUnplacedFiles();
  written.reset();  // Windows removes a file still open once it is closed
  kept.reset();
  EXPECT_FALSE(dir.Exists("WRITTEN.NEW"));
  EXPECT_TRUE(dir.Exists("PLACED.DAT"));
  EXPECT_TRUE(dir.Exists("MADE.DAT"));
  EXPECT_TRUE(dir.Exists("KEPT.DAT"));
  EXPECT_EQ(dir.ReadFile("STALE.NEW"), Bytes{1});

  // The list is empty afterwards: a file made again under a removed name is
  // the handler's again only once it is noted anew.
  dir.WriteFile("WRITTEN.NEW", Bytes{2});
  RemoveUnplacedFiles();
  EXPECT_TRUE(dir.Exists("WRITTEN.NEW"));
}

TEST(UnplacedFiles, ManyAtOnceAreEachRemoved) {
  GameDir dir;
  NativeFileSystem system_files(dir.path());
  UnplacedFileSystem files(system_files, dir.path(), EndsInNew);
  for (int i = 0; i < kMostUnplaced; ++i) {
    std::unique_ptr<File> file;
    ASSERT_EQ(files.CreateNew("F" + std::to_string(i) + ".NEW", &file), 0);
  }
  RemoveUnplacedFiles();
  for (int i = 0; i < kMostUnplaced; ++i) {
    EXPECT_FALSE(dir.Exists("F" + std::to_string(i) + ".NEW")) << i;
  }
}

}  // namespace
}  // namespace kv
