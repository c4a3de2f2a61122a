// The error exit's lines: the hint of its number, and the line that names
// what failed (also after a stop of the tool's own whose cause was not a
// missing file); and the log's last line after an error.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "safeguards/backups.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::Fault;
using testing::GameDir;
using testing::OpType;
using testing::ToolRun;

constexpr const char* kReadOnlyHint = "Files that must be updated have been changed to read only";
constexpr const char* kNotFoundHint =
    "A file required by KVMedic was not found in the KVGAME subdir";
constexpr const char* kBackupHint[] = {
    "The backups cannot be made: the user running KVMedic may not create folders and",
    "files in kvmedic-backup and the game's directory"};
constexpr const char* kNameTakenHint[] = {
    "A file of that name appeared while KVMedic ran: keep other programs out of the",
    "game's directory while KVMedic runs, then run it again"};
constexpr const char* kVanishedHint[] = {
    "A file vanished while KVMedic put it in place: keep other programs out of the",
    "game's directory while KVMedic runs, then run it again"};
constexpr const char* kSharingHint =
    "Another program has a file that must be updated open: is a node still in the game?";

std::string ErrorLine(int code) {
  return "KVMedic has ended in error, the errorcode is " + std::to_string(code);
}

struct WhatFailedCase {
  const char* name;
  std::function<void(GameDir&, ToolRun&)> arrange;  // on a blank game
  std::vector<std::string> arguments;
  int exit_code;
  std::vector<std::string> error_lines;
  // The last line goes on with ": " and the system's own words, in whatever
  // words the system has (they differ between systems).
  bool with_system_words = false;
};

TEST(WhatFailed, TheLastErrorLineNamesTheOperationAndTheFile) {
  const WhatFailedCase cases[] = {
      {"a full disk under a new trader file",
       [](GameDir& dir, ToolRun& run) {
         dir.Remove(kXenosFile.name);
         run.files().FailAlways(OpType::kWrite, kXenosFile.temporary_name, kWriteError,
                                "No space left on device");
       },
       {"-L"},
       101,
       {ErrorLine(101), "While writing XENOS.NEW: No space left on device"}},
      {"a full disk under a data file",
       [](GameDir&, ToolRun& run) {
         run.files().FailAlways(OpType::kWrite, kMainFile.temporary_name, kWriteError,
                                "No space left on device");
       },
       {"-A"},
       101,
       {ErrorLine(101), "While writing KVDATA.NEW: No space left on device"}},
      // The data file is replaced only once its backup is made, which fails:
      // the line names the backup's folder, not the data file.
      {"a backup folder that cannot be made",
       [](GameDir&, ToolRun& run) {
         run.files().FailAlways(OpType::kCreateDirectory, "kvmedic-backup", kAccessDenied,
                                "Permission denied");
       },
       {"-K", "-D"},
       5,
       {ErrorLine(5), kBackupHint[0], kBackupHint[1],
        "While creating kvmedic-backup: Permission denied"}},
      {"a run's backup folder that cannot be made",
       [](GameDir& dir, ToolRun& run) {
         ASSERT_TRUE(std::filesystem::create_directory(dir.PathOf("kvmedic-backup")));
         run.files().FailAlways(OpType::kCreateDirectory, "kvmedic-backup/20240307-091502",
                                kWriteError, "No space left on device");
       },
       {"-K", "-D"},
       101,
       {ErrorLine(101), "While creating " + ShownPath("kvmedic-backup/20240307-091502") +
                            ": No space left on device"}},
      {"a short trader file",
       [](GameDir& dir, ToolRun&) { dir.WriteBlankFile(kXenosFile, 40); },
       {"-L"},
       100,
       {ErrorLine(100), "While reading XENOS.DAT: record 40 is past the end of the file"}},
      {"an input/output error in a data file",
       [](GameDir&, ToolRun& run) {
         run.files().FailAlways(OpType::kRead, kShipFile.name, kReadError,
                                "Input/output error");
       },
       {"-P"},
       100,
       {ErrorLine(100), "While reading VESSELS.DAT: Input/output error"}},
      {"a screen that cannot be written",
       [](GameDir&, ToolRun& run) { run.console().FailWrites(); },
       {"-D"},
       101,
       {ErrorLine(101), "While writing to the screen"}},
      {"a log on a full disk",
       [](GameDir&, ToolRun& run) {
         run.files().FailAlways(OpType::kWrite, "repair.log", kWriteError,
                                "No space left on device");
       },
       {"-Orepair.log", "-D"},
       101,
       {ErrorLine(101), "While writing repair.log: No space left on device"}},
      // No write bit (the read-only attribute on Windows): refused even for
      // root.
      {"a read-only trader file",
       [](GameDir& dir, ToolRun&) {
         namespace fs = std::filesystem;
         fs::permissions(dir.PathOf(kXenosFile.name),
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       {"-L"},
       5,
       {ErrorLine(5), kReadOnlyHint, "While opening XENOS.DAT"},
       true},
      // The hint fits the cause, where a number has more than one.
      {"a trader file's name taken meanwhile",
       [](GameDir& dir, ToolRun& run) {
         dir.Remove(kXenosFile.name);
         run.files().FailAlways(OpType::kRenameNoReplace, kXenosFile.temporary_name,
                                kAccessDenied, "File exists", FailureCause::kNameExists);
       },
       {"-L"},
       5,
       {ErrorLine(5), kNameTakenHint[0], kNameTakenHint[1],
        "While renaming XENOS.NEW to XENOS.DAT: File exists"}},
      {"a trim's copy gone before its rename",
       [](GameDir& dir, ToolRun& run) {
         dir.WriteBlankFile(kMainFile, 1703);
         run.files().FailAlways(OpType::kRename, kMainFile.temporary_name, kFileNotFound,
                                "No such file or directory", FailureCause::kNameGone);
       },
       {"-B"},
       2,
       {ErrorLine(2), kVanishedHint[0], kVanishedHint[1],
        "While renaming KVDATA.NEW to KVDATA.DAT: No such file or directory"}},
      {"a data file another program holds open",
       [](GameDir&, ToolRun& run) {
         run.files().FailAlways(OpType::kOpenForUpdate, kXenosFile.name, kAccessDenied,
                                "The file is in use", FailureCause::kSharingViolation);
       },
       {"-L"},
       5,
       {ErrorLine(5), kSharingHint, "While opening XENOS.DAT: The file is in use"}},
      {"a missing ship file",
       [](GameDir& dir, ToolRun&) { dir.Remove(kShipFile.name); },
       {"-P"},
       2,
       {ErrorLine(2), kNotFoundHint, "While opening VESSELS.DAT"}},
      // A log that cannot be opened: the run goes on without it, and the
      // error stream says why.
      {"a log the runner may not append to",
       [](GameDir& dir, ToolRun& run) {
         dir.WriteFile("kvmedic.log", testing::Bytes{'x', '\r', '\n'});
         run.files().FailAlways(OpType::kOpenForUpdate, "kvmedic.log", kAccessDenied,
                                "Permission denied");
       },
       {"-Okvmedic.log", "-D"},
       0,
       {"While opening kvmedic.log: Permission denied"}},
      {"a log in a missing folder",
       [](GameDir&, ToolRun&) {},
       {"-Ono/such/repair.log", "-D"},
       0,
       {"While creating " + ShownPath("no/such/repair.log")},
       true},
      // The tool's own stops keep their screen lines and end with the number
      // of the open that failed, so that no script reads one as a finished
      // run; a cause other than a missing file is said on the error stream.
      {"no free handle for KVDATA.DAT at start-up",
       [](GameDir&, ToolRun& run) {
         run.files().FailAlways(OpType::kOpenForUpdate, kMainFile.name, kNoFreeHandle,
                                "Too many open files");
       },
       {"-A"},
       4,
       {"While opening KVDATA.DAT: Too many open files"}},
      {"a bad path to KVDATA.DAT at start-up",
       [](GameDir&, ToolRun& run) {
         run.files().FailAlways(OpType::kOpenForUpdate, kMainFile.name, kBadPath,
                                "Not a directory");
       },
       {"-P"},
       3,
       {"While opening KVDATA.DAT: Not a directory"}},
      {"an input/output error opening VESSELS.DAT for the size check",
       [](GameDir&, ToolRun& run) {
         run.files().FailAlways(OpType::kOpenForUpdate, kShipFile.name, kReadError,
                                "Input/output error");
       },
       {"-B"},
       100,
       {"While opening VESSELS.DAT: Input/output error"}},
      {"access denied to VESSELS.DAT for the size check",
       [](GameDir&, ToolRun& run) {
         // The start-up's open is the first; the ship file's the second. The
         // main file is held from start-up on: the check opens it no more.
         run.files().SetFault(
             Fault{OpType::kOpenForUpdate, 2, kAccessDenied, false, false, false,
                   "Permission denied"});
       },
       {"-B"},
       5,
       {"While opening VESSELS.DAT: Permission denied"}},
      {"a missing VESSELS.DAT for the size check",
       [](GameDir& dir, ToolRun&) { dir.Remove(kShipFile.name); },
       {"-B"},
       2,
       {}},
      {"a missing VESSELS.DAT for the size check of a report-only run",
       [](GameDir& dir, ToolRun&) { dir.Remove(kShipFile.name); },
       {"-R", "-B"},
       2,
       {}},
      {"a missing KVDATA.DAT at start-up",
       [](GameDir& dir, ToolRun&) { dir.Remove(kMainFile.name); },
       {"-A"},
       2,
       {}},
      {"a missing KVDATA.DAT before the usage screen",
       [](GameDir& dir, ToolRun&) { dir.Remove(kMainFile.name); },
       {},
       2,
       {}},
  };
  for (const WhatFailedCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameDir dir;
    dir.WriteBlankGame();
    ToolRun run(dir);
    c.arrange(dir, run);
    EXPECT_EQ(run.Run(c.arguments), c.exit_code);
    std::vector<std::string> lines = run.console().error_lines();
    if (c.with_system_words && !lines.empty()) {
      const std::string before_words = c.error_lines.back() + ": ";
      EXPECT_EQ(lines.back().substr(0, before_words.size()), before_words);
      EXPECT_GT(lines.back().size(), before_words.size());
      lines.back() = c.error_lines.back();
    }
    EXPECT_EQ(lines, c.error_lines);
  }
}

TEST(WhatFailed, AnOwnStopForAnUnopenableFileKeepsItsScreenLines) {
  const std::vector<std::string> not_located = {
      "The file KVDATA.DAT is not located in the current subdir",
      "Change to the subdirectory where it is and rerun this util.",
  };
  GameDir dir;
  dir.WriteBlankGame();
  ToolRun run(dir);
  run.files().FailAlways(OpType::kOpenForUpdate, kMainFile.name, kAccessDenied);
  EXPECT_EQ(run.Run({"-A"}), 5);
  std::vector<std::string> lines = run.console().Lines();
  ASSERT_GE(lines.size(), not_located.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), not_located);
  // Without the system's words, the operation and the file alone.
  EXPECT_EQ(run.console().error_lines(), std::vector<std::string>{"While opening KVDATA.DAT"});
}

TEST(ErrorExit, NamesTheErrorAndItsHint) {
  struct Case {
    int code;
    std::vector<std::string> lines;
  };
  // After the hint, the line that says what failed.
  const Case cases[] = {
      {2, {"KVMedic has ended in error, the errorcode is 2",
           "A file required by KVMedic was not found in the KVGAME subdir",
           "While writing KVDATA.NEW"}},
      {4, {"KVMedic has ended in error, the errorcode is 4",
           "You need to have more DOS file handles, increase the FILES=xx in your CONFIG.SYS",
           "We reccommend that you use FILES=20", "While writing KVDATA.NEW"}},
      {5, {"KVMedic has ended in error, the errorcode is 5",
           "Files that must be updated have been changed to read only",
           "While writing KVDATA.NEW"}},
      {101, {"KVMedic has ended in error, the errorcode is 101", "While writing KVDATA.NEW"}},
  };
  for (const Case& c : cases) {
    GameDir dir;
    dir.WriteBlankGame();
    ToolRun run(dir);
    // The first write of the run fails with the case's number: that of the
    // new KVDATA.DAT, whose record 0 start-up filled in.
    run.files().SetFault({OpType::kWrite, 1, c.code});
    EXPECT_EQ(run.Run({"-A"}), c.code);
    EXPECT_EQ(run.console().error_lines(), c.lines);
  }
}

TEST(ErrorExit, TheLogHoldsEveryLineLoggedBeforeTheError) {
  GameDir dir;
  dir.WriteBlankFile(kMainFile, 1000);  // ends in the middle of the sectors
  ToolRun run(dir);
  EXPECT_EQ(run.Run({"-Orepair.log", "-D"}), 100);
  Bytes bytes = dir.ReadFile("repair.log");
  std::string log(bytes.begin(), bytes.end());
  std::string expected;
  for (const std::string& line : run.ReportLines()) expected += "LOG-> " + line + "\r\n";
  // Then the line that says how the run ended, with the number and the file.
  expected +=
      "KVMedic has ended in error, the errorcode is 100, while reading KVDATA.DAT: record 1000 "
      "is past the end of the file\r\n";
  ASSERT_FALSE(run.ReportLines().empty());
  EXPECT_EQ(log.substr(log.size() - expected.size()), expected);
}

}  // namespace
}  // namespace kv
