// The putting in place of a run's changes, on real files: every changed file
// whole or not at all, the right folder flushed, nothing left behind by a
// failure, and no backup left sharing its file with a data file.
#include "safeguards/put_in_place.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "database/data_file_layout.h"
#include "safeguards/backups.h"
#include "support/game_dir.h"
#include "support/tool_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::GameDir;
using testing::OpType;
using testing::ToolRun;

// A blank game whose KVDATA.DAT and VESSELS.DAT have both grown, so that a
// -B run changes both.
void WriteGrownGame(GameDir& dir) {
  dir.WriteBlankGame();
  for (const DataFileLayout* layout : {&kMainFile, &kShipFile}) {
    Bytes bytes = dir.ReadFile(layout->name);
    bytes.resize(bytes.size() + 2 * layout->record_size, 0x41);
    dir.WriteFile(layout->name, bytes);
  }
}

std::map<std::string, Bytes> DataFilesOf(const GameDir& dir) {
  std::map<std::string, Bytes> files;
  for (const DataFileLayout* layout : kDataFiles) files[layout->name] = dir.ReadFile(layout->name);
  return files;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

TEST(PutInPlace, AFailureBeforeTheRenamesLeavesEveryDataFileAsItWas) {
  struct Case {
    const char* what;
    OpType type;
    const char* name;
    int code;
    const char* line;
  };
  const Case cases[] = {
      // The second file's copy meets a full disk after the first is whole.
      {"a full disk", OpType::kWrite, "VSLDATA.NEW", 101,
       "While writing VSLDATA.NEW: No space left on device"},
      {"a failed flush", OpType::kSync, "VSLDATA.NEW", 101,
       "While flushing VSLDATA.NEW: No space left on device"},
      {"a mode that cannot be given", OpType::kSetAttributes, "VSLDATA.NEW", 5,
       "While setting the owner and mode of VSLDATA.NEW: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    WriteGrownGame(dir);
    ToolRun settle(dir);  // start-up's settings, so that only -B changes
    ASSERT_EQ(settle.Run({"-D"}), 0);
    const auto before = DataFilesOf(dir);
    ToolRun run(dir);
    run.files().FailAlways(c.type, c.name, c.code, "No space left on device");
    EXPECT_EQ(run.Run({"-K", "-B"}), c.code);
    EXPECT_EQ(run.console().error_lines().back(), c.line);
    EXPECT_EQ(DataFilesOf(dir), before);
    EXPECT_EQ(run.files().CountOf(OpType::kRename, kMainFile.temporary_name), 0);
    EXPECT_FALSE(dir.Exists(kMainFile.temporary_name));
    EXPECT_FALSE(dir.Exists(kShipFile.temporary_name));
    EXPECT_FALSE(dir.Exists(kBackupRoot));  // no backup is made before the copies are whole
  }
}

TEST(PutInPlace, AFailedRenameLeavesEachFileWholeSaysWhatWasPutInPlaceAndKeepsNoSharedBackup) {
  GameDir dir;
  WriteGrownGame(dir);
  ToolRun settle(dir);
  ASSERT_EQ(settle.Run({"-D"}), 0);
  const auto before = DataFilesOf(dir);
  ToolRun run(dir);
  run.files().FailAlways(OpType::kRename, kShipFile.temporary_name, kAccessDenied);
  EXPECT_EQ(run.Run({"-K", "-B"}), kAccessDenied);
  // KVDATA.DAT is trimmed, VESSELS.DAT as it was.
  EXPECT_EQ(dir.ReadFile(kMainFile.name).size(), kMainFile.ExpectedSize());
  EXPECT_EQ(dir.ReadFile(kShipFile.name), before.at(kShipFile.name));
  const std::vector<std::string> lines = run.ReportLines();
  EXPECT_EQ(lines.back(), "Put in place before the failure: KVDATA.DAT");
  // The backup of the file put in place is its old content; the backup of
  // the one not put in place is gone, as it would share its file.
  const std::string folder = std::string(kBackupRoot) + "/20240307-091502";
  EXPECT_EQ(dir.ReadFile(folder + "/KVDATA.DAT"), before.at(kMainFile.name));
  EXPECT_FALSE(dir.Exists(folder + "/VESSELS.DAT"));
  EXPECT_FALSE(dir.Exists(kShipFile.temporary_name));
}

TEST(PutInPlace, AFileThatIsALinkIsReplacedAtItsTargetAndThatFolderIsFlushed) {
  GameDir dir;
  WriteGrownGame(dir);
  ASSERT_TRUE(fs::create_directory(dir.PathOf("elsewhere")));
  fs::rename(dir.PathOf(kShipFile.name), dir.PathOf("elsewhere/VESSELS.DAT"));
  fs::create_symlink("elsewhere/VESSELS.DAT", dir.PathOf(kShipFile.name));
  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-K", "-B"}), 0);
  EXPECT_TRUE(fs::is_symlink(dir.PathOf(kShipFile.name)));
  EXPECT_EQ(dir.ReadFile("elsewhere/VESSELS.DAT").size(), kShipFile.ExpectedSize());
  // The new file was made beside the target, and that folder flushed once
  // after the rename.
  const auto& journal = run.files().journal();
  std::size_t renamed = journal.size();
  int flushed_after = 0;
  for (std::size_t i = 0; i < journal.size(); ++i) {
    if (journal[i].type == OpType::kRename && journal[i].name == "elsewhere/VSLDATA.NEW") renamed = i;
    if (i > renamed && journal[i].type == OpType::kSyncDirectory && journal[i].name == "elsewhere") {
      ++flushed_after;
    }
  }
  ASSERT_LT(renamed, journal.size());
  EXPECT_EQ(flushed_after, 1);
  // The backup is the old target itself, under a second name: another file
  // than the new one under the target's name.
  const std::string backup = std::string(kBackupRoot) + "/20240307-091502/VESSELS.DAT";
  EXPECT_EQ(dir.ReadFile(backup).size(), kShipFile.ExpectedSize() + 2 * kShipFile.record_size);
  EXPECT_NE(InodeOf(dir.PathOf(backup)), InodeOf(dir.PathOf("elsewhere/VESSELS.DAT")));
}

TEST(PutInPlace, ABackupThatACutLeftSharingItsFileIsMadeACopyBeforeTheNextRunChangesAnything) {
  GameDir dir;
  dir.WriteBlankGame();
  const std::string folder = std::string(kBackupRoot) + "/20240101-000000";
  ASSERT_TRUE(fs::create_directories(dir.PathOf(folder)));
  // As a cut between the link and the rename leaves it.
  ASSERT_EQ(::link(dir.PathOf(kMainFile.name).c_str(), dir.PathOf(folder + "/KVDATA.DAT").c_str()), 0);
  const Bytes kept = dir.ReadFile(kMainFile.name);
  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-D"}), 0);  // start-up fills in record 0 of a blank game
  EXPECT_NE(InodeOf(dir.PathOf(folder + "/KVDATA.DAT")), InodeOf(dir.PathOf(kMainFile.name)));
  EXPECT_EQ(dir.ReadFile(folder + "/KVDATA.DAT"), kept);
  EXPECT_NE(dir.ReadFile(kMainFile.name), kept);
}

TEST(PutInPlace, AFileThatDidNotChangeIsNeitherWrittenNorFlushedNorReplaced) {
  GameDir dir;
  dir.WriteBlankGame();
  ToolRun settle(dir);
  ASSERT_EQ(settle.Run({"-D"}), 0);
  const ino_t main_file = InodeOf(dir.PathOf(kMainFile.name));
  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-K", "-D", "-B"}), 0);
  EXPECT_EQ(InodeOf(dir.PathOf(kMainFile.name)), main_file);
  for (const DataFileLayout* layout : kDataFiles) {
    EXPECT_EQ(run.files().CountOf(OpType::kCreateNew, layout->temporary_name), 0) << layout->name;
    EXPECT_EQ(run.files().CountOf(OpType::kSync, layout->name), 0) << layout->name;
  }
  EXPECT_FALSE(dir.Exists(kBackupRoot));
}

}  // namespace
}  // namespace kv
