// -R (report only), -K (keep backups) and -H (help), through whole runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "database/data_file_layout.h"
#include "platform/status.h"
#include "safeguards/backups.h"
#include "support/tool_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::GameDir;
using testing::OpType;
using testing::ToolRun;

// A game whose every data file needs mending: blank records break the limits
// of players and sectors, and the configuration settings are 0.
void WriteDamagedGame(GameDir& dir) {
  dir.WriteBlankGame();
  Bytes real(6, 0);
  real[0] = 0x81;
  real[5] = 0x80;  // -1 in the reals register of every record
  Bytes main = dir.ReadFile("KVDATA.DAT");
  for (std::size_t record = 0; record < 1702; ++record) {
    std::copy(real.begin(), real.end(), main.begin() + static_cast<std::ptrdiff_t>(record * 126 + 120));
  }
  dir.WriteFile("KVDATA.DAT", main);
  // -1 in the location of Vashtari 1 and alien 1, and in the type of ship 2.
  for (auto [name, offset] : {std::pair<const char*, std::size_t>{"VASHTARI.DAT", 70 + 52},
                              {"XENOS.DAT", 76 + 52},
                              {"VESSELS.DAT", 2 * 115 + 81}}) {
    Bytes bytes = dir.ReadFile(name);
    bytes[offset] = 0xFF;
    bytes[offset + 1] = 0xFF;
    dir.WriteFile(name, bytes);
  }
  dir.WriteFile("vslstat.dat", Bytes{1});
}

struct FileState {
  Bytes bytes;
  fs::file_time_type modified;
};

std::map<std::string, FileState> StateOf(const GameDir& dir) {
  std::map<std::string, FileState> state;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().filename().string();
    state[name] = {dir.ReadFile(name), entry.last_write_time()};
  }
  return state;
}

TEST(ReportOnly, ShowsTheSameReportLinesAndChangesNoFile) {
  GameDir repaired;
  WriteDamagedGame(repaired);
  ToolRun normal(repaired);
  ASSERT_EQ(normal.Run({"-A"}), 0);

  GameDir dir;
  WriteDamagedGame(dir);
  auto before = StateOf(dir);
  ToolRun run(dir);
  EXPECT_EQ(run.Run({"-R", "-A"}), 1);

  // The same lines, then the closing line and the count of what was found.
  std::vector<std::string> expected = normal.ReportLines();
  expected.push_back("Report only: no file was changed.");
  std::vector<std::string> lines = run.ReportLines();
  ASSERT_EQ(lines.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end() - 1), expected);
  EXPECT_EQ(lines.back().rfind("Mends found: ", 0), 0u) << lines.back();
  auto after = StateOf(dir);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [name, state] : before) {
    EXPECT_EQ(after[name].bytes, state.bytes) << name;
    EXPECT_EQ(after[name].modified, state.modified) << name;
  }
  EXPECT_TRUE(dir.Exists("vslstat.dat"));
}

TEST(ReportOnly, WritesTheLogAndExitsZeroWhenNothingWouldChange) {
  GameDir dir;
  WriteDamagedGame(dir);
  ToolRun repair(dir);
  ASSERT_EQ(repair.Run({"-A"}), 0);
  ToolRun again(dir);
  EXPECT_EQ(again.Run({"-R", "-P", "-Ocheck.log"}), 0);
  Bytes bytes = dir.ReadFile("check.log");
  std::string log(bytes.begin(), bytes.end());
  EXPECT_NE(log.find("LOG-> Report only: no file was changed.\r\nLOG-> Mends found: none\r\n"),
            std::string::npos)
      << log;
}

TEST(ReportOnly, GrownFileIsReportedButKeepsItsSize) {
  GameDir dir;
  dir.WriteBlankGame();
  dir.WriteBlankFile(kMainFile, 1703);
  ToolRun run(dir);
  EXPECT_EQ(run.Run({"-R", "-B"}), 1);
  std::vector<std::string> lines = run.ReportLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "KVDATA.DAT has had additional disk space concatenated to it."),
            lines.end());
  EXPECT_EQ(dir.SizeOf("KVDATA.DAT"), 1703u * 126);
  EXPECT_FALSE(dir.Exists("KVDATA.NEW"));
}

TEST(ReportOnly, MissingTraderFilesAreMendedInMemoryOnly) {
  GameDir dir;
  dir.WriteBlankGame();
  ToolRun repair(dir);
  ASSERT_EQ(repair.Run({"-A"}), 0);  // so that nothing else would change
  dir.Remove("VASHTARI.DAT");
  dir.Remove("XENOS.DAT");
  ToolRun run(dir);
  EXPECT_EQ(run.Run({"-R", "-F", "-L"}), 1);
  EXPECT_EQ(run.ReportLines().back(), "Mends found: 2 (-F 1, -L 1)");
  EXPECT_FALSE(dir.Exists("VASHTARI.DAT"));
  EXPECT_FALSE(dir.Exists("XENOS.DAT"));
}

TEST(KeepBackups, CopiesEachChangedFileBeforeItsFirstChange) {
  GameDir dir;
  WriteDamagedGame(dir);
  auto before = StateOf(dir);
  ToolRun first(dir);
  ASSERT_EQ(first.Run({"-K", "-A"}), 0);
  const std::string folder = std::string(kBackupRoot) + "/20240307-091502";
  for (const DataFileLayout* layout : kDataFiles) {
    const std::string name = layout->name;
    ASSERT_TRUE(dir.Exists(folder + "/" + name)) << name;
    EXPECT_EQ(dir.ReadFile(folder + "/" + name), before[name].bytes) << name;
    std::vector<std::string> lines = first.ReportLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Backup written: " + ShownPath(folder + "/" + name)),
              lines.end())
        << name;
  }

  // A second run in the same second keeps the first run's backups as they are.
  // Damage the main file again so that the second run changes it.
  dir.WriteFile("KVDATA.DAT", before["KVDATA.DAT"].bytes);
  ToolRun second(dir);
  ASSERT_EQ(second.Run({"-K", "-A"}), 0);
  EXPECT_EQ(dir.ReadFile(folder + "/KVDATA.DAT"), before["KVDATA.DAT"].bytes);
  EXPECT_EQ(dir.ReadFile(folder + "-2/KVDATA.DAT"), before["KVDATA.DAT"].bytes);
  // A file the second run leaves as it is gets no backup.
  EXPECT_FALSE(dir.Exists(folder + "-2/VASHTARI.DAT"));
}

TEST(KeepBackups, TheBackupsLineIsInTheLogBeforeTheChangeItGuards) {
  // A sound game with one amount below 0, so that the first change is the
  // money check's, after the log is open.
  GameDir dir;
  WriteDamagedGame(dir);
  ToolRun repair(dir);
  ASSERT_EQ(repair.Run({"-A"}), 0);
  Bytes main = dir.ReadFile("KVDATA.DAT");
  main[10 * 126 + 120] = 0x81;
  main[10 * 126 + 125] = 0x80;  // -1
  dir.WriteFile("KVDATA.DAT", main);
  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-K", "-E", "-Orun.log"}), 0);
  const std::vector<testing::Operation>& journal = run.files().journal();
  auto first = [&](OpType type, const std::string& name, std::size_t from) {
    for (std::size_t i = from; i < journal.size(); ++i) {
      if (journal[i].type == type && journal[i].name == name) return i;
    }
    return journal.size();
  };
  const std::string backup = std::string(kBackupRoot) + "/20240307-091502/KVDATA.DAT";
  // The backup is the file itself, under a second name; the line that names
  // it reaches the log, flushed, before the new file takes the data file's
  // name.
  std::size_t named = first(OpType::kHardLink, "KVDATA.DAT", 0);
  std::size_t logged = first(OpType::kWrite, "run.log", named);
  std::size_t flushed = first(OpType::kSync, "run.log", logged);
  std::size_t changed = first(OpType::kRename, "KVDATA.NEW", 0);
  ASSERT_LT(named, journal.size());
  ASSERT_LT(changed, journal.size());
  EXPECT_LT(logged, changed);
  EXPECT_LT(flushed, changed);
  Bytes log = dir.ReadFile("run.log");
  EXPECT_NE(std::string(log.begin(), log.end()).find("Backup written: " + ShownPath(backup)),
            std::string::npos);
}

TEST(KeepBackups, AFileTheRunDoesNotChangeGetsNoBackup) {
  GameDir dir;
  WriteDamagedGame(dir);
  ToolRun repair(dir);
  ASSERT_EQ(repair.Run({"-A"}), 0);
  // Rewriting records as they are is no change. (A whole -A run is: its date
  // reset stamps the ports before the port rebalance stamps them back.)
  ToolRun again(dir);
  ASSERT_EQ(again.Run({"-K", "-P", "-S", "-F", "-L"}), 0);
  EXPECT_FALSE(dir.Exists(kBackupRoot));
}

TEST(KeepBackups, AFailedCopyEndsTheRunBeforeAnyBackupOrChange) {
  GameDir dir;
  WriteDamagedGame(dir);
  Bytes original = dir.ReadFile("KVDATA.DAT");
  ToolRun run(dir);
  // The first write of the run is the copy of KVDATA.DAT under its temporary
  // name, which comes before any backup: the disk is full.
  run.files().SetFault({OpType::kWrite, 1, 101});
  EXPECT_EQ(run.Run({"-K", "-A"}), 101);
  EXPECT_EQ(dir.ReadFile("KVDATA.DAT"), original);
  EXPECT_EQ(run.files().CountOf(OpType::kWrite, "KVDATA.DAT"), 0);
  // No backup is made before the copies are whole.
  EXPECT_FALSE(dir.Exists(kBackupRoot));
}

TEST(KeepBackups, AFailedBackupEndsTheRunWithEveryFileAsItWas) {
  GameDir dir;
  WriteDamagedGame(dir);
  ToolRun run(dir);
  // The last of the four backups cannot be made: its file system makes no
  // second name, and the whole copy that stands in for one meets a full
  // disk. The three made before it are part of the same backup folder.
  const std::string folder = std::string(kBackupRoot) + "/20240307-091502";
  run.files().FailAlways(OpType::kHardLink, "XENOS.DAT", kAccessDenied);
  run.files().FailAlways(OpType::kWrite, folder + "/XENOS.DAT" + kPartialBackupEnding,
                         kWriteError, "No space left on device");
  auto before = StateOf(dir);
  EXPECT_EQ(run.Run({"-K", "-A"}), kWriteError);
  ASSERT_GT(run.files().CountOf(OpType::kHardLink, "KVDATA.DAT"), 0);  // the first backup was made
  // The error line names the backup that could not be made, not the data
  // file.
  const std::string partial = folder + "/XENOS.DAT" + kPartialBackupEnding;
  EXPECT_EQ(run.console().error_lines(),
            (std::vector<std::string>{"KVMedic has ended in error, the errorcode is 101",
                                      "While writing " + ShownPath(partial) +
                                          ": No space left on device"}));
  // Every data file is as it was, and nothing is added beside them: no
  // temporary copy, and no backup folder that a later -U would take for the
  // newest backup.
  auto after = StateOf(dir);
  for (const DataFileLayout* layout : kDataFiles) {
    ASSERT_EQ(after.count(layout->name), 1u) << layout->name;
    EXPECT_EQ(after[layout->name].bytes, before[layout->name].bytes) << layout->name;
  }
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(before.count(entry.path().filename().string()), 1u) << entry.path().filename();
  }
  EXPECT_FALSE(dir.Exists(kBackupRoot));
}

TEST(Help, ShowsTheUsageScreenWithoutTheGame) {
  for (const char* argument : {"-H", "--help", "-h"}) {
    GameDir dir;
    ToolRun run(dir);
    EXPECT_EQ(run.Run({argument}), 0) << argument;
    std::vector<std::string> lines = run.console().Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "  -R   Report only, change nothing  -K   Keep backups first"),
              lines.end())
        << argument;
    EXPECT_TRUE(run.files().journal().empty()) << argument;
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

}  // namespace
}  // namespace kv
