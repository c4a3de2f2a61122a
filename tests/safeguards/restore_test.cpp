// -U on real game directories, run in-process: the backup folders' names and
// lists it reads, which folder it takes, what it refuses, -R -U, and a
// restore where the game's files are missing or short. The restores of a -K
// run, with owners, modes and times, are in undo_posix_test.cpp; the failures
// and power cuts over a restore in tests/robustness/restore_faults_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "platform/errors.h"
#include "safeguards/backup_lists.h"
#include "safeguards/backups.h"
#include "safeguards/restore.h"
#include "safeguards/sha256.h"
#include "shell/parameter_check.h"
#include "support/damaged_universe.h"
#include "support/fake_run_lock.h"
#include "support/game_dir.h"
#include "support/tool_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FileMap;
using testing::GameDir;
using testing::ToolRun;

// Every file under the directory, by its path in it ("/" between folders),
// and every folder, with a trailing "/".
FileMap TreeOf(const GameDir& dir) {
  FileMap tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
    std::string name = fs::relative(entry.path(), dir.path()).generic_string();
    if (entry.is_directory()) {
      tree[name + "/"] = {};
    } else {
      tree[name] = dir.ReadFile(name);
    }
  }
  return tree;
}

void WriteFiles(const GameDir& dir, const FileMap& files) {
  for (const auto& [name, bytes] : files) dir.WriteFile(name, bytes);
}

std::string DigestOf(const Bytes& bytes) {
  Sha256 sha;
  sha.Update(bytes);
  return HexDigest(sha.Finish());
}

// A backup folder as -K leaves it: the copies, their SHA256SUMS and, when
// given, CREATED.
void WriteBackupFolder(const GameDir& dir, const std::string& name, const FileMap& copies,
                       const std::vector<std::string>& created = {}) {
  const std::string folder = std::string(kBackupRoot) + "/" + name;
  fs::create_directories(dir.PathOf(folder));
  std::vector<ListedCopy> listed;
  for (const auto& [copy, bytes] : copies) {
    dir.WriteFile(folder + "/" + copy, bytes);
    listed.push_back({copy, DigestOf(bytes), bytes.size()});
  }
  const std::string sums = SumsListText(listed);
  dir.WriteFile(folder + "/" + kSumsListName, Bytes(sums.begin(), sums.end()));
  if (!created.empty()) {
    const std::string text = CreatedListText(created);
    dir.WriteFile(folder + "/" + kCreatedListName, Bytes(text.begin(), text.end()));
  }
}

Bytes Filled(std::size_t size, std::uint8_t value) { return Bytes(size, value); }

// Two states of the game: what it is now, and what a folder holds.
const FileMap kNow = {{"KVDATA.DAT", Filled(126 * 3, 1)}, {"VESSELS.DAT", Filled(115, 2)}};
const FileMap kKept = {{"KVDATA.DAT", Filled(126 * 4, 7)}, {"VESSELS.DAT", Filled(115, 8)}};

bool AnyLineHolds(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST(BackupFolderNames, OrderByStampThenBySuffixAsANumber) {
  struct Case {
    const char* newer;
    const char* older;
  };
  const Case kCases[] = {
      {"20261226-013000-10", "20261226-013000-9"},
      {"20261226-013000-2", "20261226-013000"},
      {"20261226-013001", "20261226-013000-99"},
      {"20270101-000000", "20261231-235959-3"},
      {"20261226-013000-100", "20261226-013000-099"},
  };
  for (const Case& c : kCases) {
    auto newer = ParseBackupFolderName(c.newer);
    auto older = ParseBackupFolderName(c.older);
    ASSERT_TRUE(newer && older) << c.newer << " " << c.older;
    EXPECT_TRUE(newer->NewerThan(*older)) << c.newer << " after " << c.older;
    EXPECT_FALSE(older->NewerThan(*newer)) << c.older << " after " << c.newer;
  }
  for (const char* name : {"", "2026122-013000", "20261226013000", "20261226-01300a",
                           "20261226-013000-", "20261226-013000-x", "20261226-013000/..",
                           "../20261226-013000", "kvmedic-backup/20261226-013000"}) {
    EXPECT_FALSE(ParseBackupFolderName(name)) << name;
  }
}

TEST(BackupLists, ReadWhatTheyWriteAndWhatSha256sumWrites) {
  const std::string digest(64, 'a');
  std::vector<ListedCopy> copies;
  std::string fault;
  ASSERT_TRUE(ParseSumsList(SumsListText({{"KVDATA.DAT", digest, 214452}, {"XENOS.DAT", digest, {}}}),
                            &copies, &fault));
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].name, "KVDATA.DAT");
  EXPECT_EQ(copies[0].size, 214452u);
  EXPECT_FALSE(copies[1].size);
  // sha256sum's own lines, its binary mark and CR LF ends included.
  ASSERT_TRUE(ParseSumsList(digest + " *VESSELS.DAT\r\n# a comment\n\n", &copies, &fault));
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].name, "VESSELS.DAT");

  for (const std::string& bad : {digest + "  ../KVDATA.DAT", digest + "  sub/KVDATA.DAT",
                                 digest + " KVDATA.DAT", digest.substr(1) + "  KVDATA.DAT",
                                 std::string(64, 'G') + "  KVDATA.DAT", digest + "  "}) {
    EXPECT_FALSE(ParseSumsList(bad + "\n", &copies, &fault)) << bad;
  }
  std::vector<std::string> names;
  EXPECT_TRUE(ParseCreatedList("XENOS.DAT\nVASHTARI.DAT\n", &names, &fault));
  EXPECT_EQ(names, (std::vector<std::string>{"XENOS.DAT", "VASHTARI.DAT"}));
  EXPECT_FALSE(ParseCreatedList("../XENOS.DAT\n", &names, &fault));
}

// -U takes the newest folder by its stamp and its suffix as a number, and
// -U<name> the folder it names; the restore's own backup folder is then the
// newest, and holds what the restore replaced.
TEST(Restore, TakesTheNewestFolderOrTheOneNamed) {
  struct Case {
    std::vector<std::string> arguments;
    const char* restored;  // the folder whose copies the game ends with
  };
  const Case kCases[] = {
      {{"-U"}, "20240307-091500-10"},
      {{"-u"}, "20240307-091500-10"},
      {{"-U20240307-091500-9"}, "20240307-091500-9"},
      {{"-U20240307-091500"}, "20240307-091500"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments[0]);
    GameDir dir;
    WriteFiles(dir, kNow);
    std::map<std::string, FileMap> folders;
    std::uint8_t value = 20;
    for (const char* name : {"20240307-091500", "20240307-091500-9", "20240307-091500-10"}) {
      FileMap copies = {{"KVDATA.DAT", Filled(126 * 2, value++)}};
      WriteBackupFolder(dir, name, copies);
      folders[name] = copies;
    }
    ToolRun run(dir);
    ASSERT_EQ(run.Run(c.arguments), 0);
    EXPECT_EQ(dir.ReadFile("KVDATA.DAT"), folders[c.restored].at("KVDATA.DAT"));
    EXPECT_EQ(dir.ReadFile("VESSELS.DAT"), kNow.at("VESSELS.DAT"));  // no copy: untouched
    const std::string own = std::string(kBackupRoot) + "/20240307-091502/";
    EXPECT_EQ(dir.ReadFile(own + "KVDATA.DAT"), kNow.at("KVDATA.DAT"));
    EXPECT_EQ(run.ReportLines(),
              (std::vector<std::string>{
                  "Backup written: " + ShownPath(own + "KVDATA.DAT"),
                  "Restored KVDATA.DAT from " + ShownPath(std::string(kBackupRoot) + "/" + c.restored) + ".",
                  "Restore done: 1 file put back as in " +
                      ShownPath(std::string(kBackupRoot) + "/" + c.restored) + "."}));
  }
}

// A folder that is not there, is no backup folder, holds nothing to restore
// or fails its check: the run changes nothing (no file, no folder, no
// backup) and says why, naming the folder.
TEST(Restore, RefusesAFolderItCannotTrustAndChangesNothing) {
  const std::string folder = std::string(kBackupRoot) + "/20240307-091500";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    void (*damage)(const GameDir& dir, const std::string& folder);
    int exit_code;
    const char* cause;
  };
  const Case kCases[] = {
      {"no backup folders", {"-U"},
       [](const GameDir& dir, const std::string&) { fs::remove_all(dir.PathOf(kBackupRoot)); },
       kFileNotFound, "there is no backup folder here"},
      {"no folder by that name", {"-U20240307-091501"}, nullptr, kFileNotFound, "is not there"},
      {"no folder's name", {"-Ustore"}, nullptr, kInvalidData, "is not a backup folder's name"},
      {"a name that leaves the folders", {"-U../kvmedic-backup/20240307-091500"}, nullptr,
       kInvalidData, "is not a backup folder's name"},
      {"a copy changed after the backup", {"-U"},
       [](const GameDir& dir, const std::string& f) {
         Bytes copy = dir.ReadFile(f + "/KVDATA.DAT");
         copy[300] ^= 1;
         dir.WriteFile(f + "/KVDATA.DAT", copy);
       },
       kInvalidData, "KVDATA.DAT does not match its SHA-256 in SHA256SUMS"},
      {"a copy grown after the backup", {"-U"},
       [](const GameDir& dir, const std::string& f) {
         Bytes copy = dir.ReadFile(f + "/VESSELS.DAT");
         copy.push_back(0);
         dir.WriteFile(f + "/VESSELS.DAT", copy);
       },
       kInvalidData, "VESSELS.DAT is 116 bytes, SHA256SUMS says 115"},
      {"a listed copy gone", {"-U"},
       [](const GameDir& dir, const std::string& f) { dir.Remove(f + "/VESSELS.DAT"); },
       kInvalidData, "VESSELS.DAT is listed in SHA256SUMS but not there"},
      {"a list that leads out of the folder", {"-U"},
       [](const GameDir& dir, const std::string& f) {
         const std::string line = std::string(64, '0') + "  ../../KVDATA.DAT\n";
         dir.WriteFile(f + "/SHA256SUMS", Bytes(line.begin(), line.end()));
       },
       kInvalidData, "SHA256SUMS has a line that is no entry (000000000000000000000000...)"},
      {"a list naming no data file", {"-U"},
       [](const GameDir& dir, const std::string& f) {
         const std::string line = std::string(64, '0') + "  passwd\n";
         dir.WriteFile(f + "/SHA256SUMS", Bytes(line.begin(), line.end()));
       },
       kInvalidData, "SHA256SUMS lists passwd, which is no data file of the game"},
      {"a copy cut short, without a list", {"-U"},
       [](const GameDir& dir, const std::string& f) {
         dir.Remove(f + "/SHA256SUMS");
         fs::rename(dir.PathOf(f + "/VESSELS.DAT"), dir.PathOf(f + "/VESSELS.DAT.part"));
       },
       kInvalidData, "holds VESSELS.DAT.part in place of VESSELS.DAT, a copy cut short"},
      {"an empty folder", {"-U"},
       [](const GameDir& dir, const std::string& f) {
         fs::remove_all(dir.PathOf(f));
         fs::create_directory(dir.PathOf(f));
       },
       kInvalidData, "holds no copy"},
      {"a folder of other files", {"-U"},
       [](const GameDir& dir, const std::string& f) { dir.WriteFile(f + "/NOTES.TXT", {'x'}); },
       kInvalidData, "is not a backup folder (it holds NOTES.TXT)"},
      {"a file where the folder should be", {"-U20240307-091503"},
       [](const GameDir& dir, const std::string&) {
         dir.WriteFile(std::string(kBackupRoot) + "/20240307-091503", {'x'});
       },
       kInvalidData, "is not a backup folder"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    WriteFiles(dir, kNow);
    dir.WriteFile("vslstat.dat", {'s'});
    WriteBackupFolder(dir, "20240307-091500", kKept);
    if (c.damage != nullptr) c.damage(dir, folder);
    const FileMap before = TreeOf(dir);
    ToolRun run(dir);
    EXPECT_EQ(run.Run(c.arguments), c.exit_code);
    EXPECT_TRUE(TreeOf(dir) == before) << "the run changed the directory";
    const std::vector<std::string> lines = run.ReportLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Nothing restored: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.cause), std::string::npos) << lines[0];
    EXPECT_TRUE(run.console().error_lines().empty());
  }
}

// -U with a job switch, or given twice, is refused before anything is
// opened: no log is made either. A -U inside another parameter is no -U.
TEST(Restore, RunsAloneAndOnlyFromAParameterThatBeginsWithIt) {
  const std::vector<std::string> kRefused[] = {
      {"-U", "-A"}, {"-A", "-U"}, {"-U", "-P", "-Orestore.log"}, {"-U", "-U20240307-091500"},
      {"-U", "-C3"}, {"-K", "-B", "-U"}};
  for (const std::vector<std::string>& arguments : kRefused) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    GameDir dir;
    WriteFiles(dir, kNow);
    WriteBackupFolder(dir, "20240307-091500", kKept);
    const FileMap before = TreeOf(dir);
    ToolRun run(dir);
    EXPECT_EQ(run.Run(arguments), kInvalidParameter);
    EXPECT_TRUE(TreeOf(dir) == before);
    EXPECT_TRUE(AnyLineHolds(run.console().Lines(), "Nothing was changed."));
  }

  // A log named with -U in it: the jobs run, and nothing is restored.
  GameDir dir;
  dir.WriteBlankGame();
  FileMap kept;
  for (const DataFileLayout* layout : kDataFiles) kept[layout->name] = Filled(layout->ExpectedSize(), 9);
  WriteBackupFolder(dir, "20240307-091500", kept);
  ToolRun run(dir);
  EXPECT_EQ(run.Run({"-Orun-U.log", "-B"}), 0);
  EXPECT_TRUE(dir.Exists("run-U.log"));
  EXPECT_NE(dir.ReadFile("KVDATA.DAT"), kept.at("KVDATA.DAT"));
  EXPECT_FALSE(AnyLineHolds(run.ReportLines(), "Restore"));
  EXPECT_FALSE(dir.Exists(std::string(kBackupRoot) + "/20240307-091502"));
}

// -R -U tells what a restore would do and changes nothing: 1 while a file
// differs from its copy, 0 once all are as the copies.
TEST(Restore, ReportOnlyShowsTheRestoreAndEndsWithOneWhileAFileDiffers) {
  GameDir dir;
  WriteFiles(dir, kNow);
  dir.WriteFile("XENOS.DAT", Filled(76, 3));
  WriteBackupFolder(dir, "20240307-091500", kKept, {"XENOS.DAT"});
  const FileMap before = TreeOf(dir);
  ToolRun report(dir);
  EXPECT_EQ(report.Run({"-R", "-U"}), 1);
  EXPECT_TRUE(TreeOf(dir) == before);
  const std::string shown = ShownPath(std::string(kBackupRoot) + "/20240307-091500");
  EXPECT_EQ(report.ReportLines(), (std::vector<std::string>{
                                      "Restored KVDATA.DAT from " + shown + ".",
                                      "Restored VESSELS.DAT from " + shown + ".",
                                      "Removed XENOS.DAT, which the run of " + shown + " made.",
                                      "Report only: no file was changed.",
                                      "Files to restore: 3"}));

  ToolRun restore(dir);
  ASSERT_EQ(restore.Run({"-U20240307-091500"}), 0);
  EXPECT_FALSE(dir.Exists("XENOS.DAT"));
  const FileMap restored = TreeOf(dir);
  ToolRun again(dir);
  EXPECT_EQ(again.Run({"-R", "-U20240307-091500"}), 0);
  EXPECT_TRUE(TreeOf(dir) == restored);
  EXPECT_EQ(again.ReportLines(), (std::vector<std::string>{
                                     "KVDATA.DAT is as in " + shown + " already.",
                                     "VESSELS.DAT is as in " + shown + " already.",
                                     "Report only: no file was changed.", "Files to restore: none"}));
}

// The restore runs without the start-up load: the status file stays, no
// record is written, and a main file that is missing or short is put back
// all the same. A file the restore makes is one the next -U removes.
TEST(Restore, PutsBackAMissingOrShortMainFileWithoutTheStartUpLoad) {
  for (bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "short");
    GameDir dir;
    WriteFiles(dir, kNow);
    if (missing) {
      dir.Remove("KVDATA.DAT");
    } else {
      dir.WriteFile("KVDATA.DAT", Filled(10, 1));
    }
    dir.WriteFile("vslstat.dat", {'s'});
    WriteBackupFolder(dir, "20240307-091500", kKept);
    ToolRun run(dir);
    ASSERT_EQ(run.Run({"-U"}), 0);
    EXPECT_EQ(dir.ReadFile("KVDATA.DAT"), kKept.at("KVDATA.DAT"));
    EXPECT_EQ(dir.ReadFile("VESSELS.DAT"), kKept.at("VESSELS.DAT"));
    EXPECT_TRUE(dir.Exists("vslstat.dat"));
    EXPECT_FALSE(dir.Exists("KVDATA.NEW"));

    run.clock().Set({2024, 3, 7, 9, 15, 3});
    ASSERT_EQ(run.Run({"-U"}), 0);
    EXPECT_EQ(dir.Exists("KVDATA.DAT"), !missing);
    if (!missing) {
      EXPECT_EQ(dir.ReadFile("KVDATA.DAT"), Filled(10, 1));
    }
    EXPECT_EQ(dir.ReadFile("VESSELS.DAT"), kNow.at("VESSELS.DAT"));
  }
}

// With -O the restore's lines, and a refusal's, go to the log too; a log
// name that holds "-U" is a log name, not a second -U.
TEST(Restore, LogsItsLinesAndItsRefusalWithO) {
  GameDir dir;
  WriteFiles(dir, kNow);
  WriteBackupFolder(dir, "20240307-091500", kKept);
  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-U", "-Orestore-U.log"}), 0);
  const Bytes log = dir.ReadFile("restore-U.log");
  const std::string text(log.begin(), log.end());
  const std::string folder = ShownPath(std::string(kBackupRoot) + "/20240307-091500");
  EXPECT_NE(text.find("Restored KVDATA.DAT from " + folder + ".\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Restore done: 2 files put back as in " + folder + ".\r\n"), std::string::npos)
      << text;

  ASSERT_EQ(run.Run({"-U20240307-091501", "-Orestore-U.log"}), kFileNotFound);
  const Bytes again = dir.ReadFile("restore-U.log");
  const std::string refused(again.begin(), again.end());
  EXPECT_NE(refused.find("Nothing restored: " + ShownPath(std::string(kBackupRoot) + "/20240307-091501") +
                         " is not there.\r\n"),
            std::string::npos)
      << refused;
}

// -U takes the game directory's lock as every run does: while another run
// holds it, nothing changes; where the file system cannot lock, the restore
// goes on after one line that says so.
TEST(Restore, TakesTheGameDirectorysLock) {
  for (bool held : {true, false}) {
    SCOPED_TRACE(held ? "held" : "cannot tell");
    GameDir dir;
    WriteFiles(dir, kNow);
    WriteBackupFolder(dir, "20240307-091500", kKept);
    const FileMap before = TreeOf(dir);
    testing::FakeRunLock lock;
    lock.directory = {held ? LockAnswer::State::kHeld : LockAnswer::State::kCannotTell,
                      held ? "" : "No locks available"};
    ToolRun run(dir);
    run.set_lock(lock);
    if (held) {
      EXPECT_EQ(run.Run({"-U"}), kLockViolation);
      EXPECT_TRUE(TreeOf(dir) == before);
      EXPECT_EQ(run.console().error_lines().size(), 1u);
    } else {
      EXPECT_EQ(run.Run({"-U"}), 0);
      EXPECT_EQ(dir.ReadFile("KVDATA.DAT"), kKept.at("KVDATA.DAT"));
      EXPECT_TRUE(AnyLineHolds(run.console().Lines(), "could not make sure that it runs alone"));
    }
  }
}

}  // namespace
}  // namespace kv
