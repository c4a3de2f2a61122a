// How the run treats names on disk: lookups that cannot tell, names that are
// hidden from it, and whatever stands under a temporary name. Each case is a
// fault that can cost a data file; none may change one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "platform/errors.h"
#include "support/directory_snapshot.h"
#include "support/tool_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

using testing::Bytes;
using testing::GameDir;
using testing::Snapshot;
using testing::OpType;
using testing::ToolRun;

// Every entry at the top of the directory (files by their bytes, folders
// empty), so that a name made or lost shows as well as a byte changed.
constexpr testing::SnapshotScope kTopEntries{.folders = true, .nested = false};

// A sound game whose start-up has nothing left to write.
void WriteSettledGame(GameDir& dir) {
  dir.WriteBlankGame();
  ToolRun settle(dir);
  ASSERT_EQ(settle.Run({"?"}), 0);
}

bool Shows(ToolRun& run, const std::string& text) {
  return run.console().Text().find(text) != std::string::npos;
}

struct LookupFault {
  const char* what;
  const char* stored_as;  // the name the file has on disk, or null
  const char* fails;      // the name whose lookup could not tell
  int code;
  std::vector<std::string> arguments;
  int exit_code;
  const char* shown;  // a text the run shows, or ""
  bool others_change = false;  // jobs before the fault mend other files
};

TEST(FileProtocol, ALookupThatCannotTellChangesNothing) {
  const LookupFault cases[] = {
      {"a trader file under -F", nullptr, "VASHTARI.DAT", kWriteError, {"-F"}, kWriteError, ""},
      {"a trader file under -L", nullptr, "XENOS.DAT", kAccessDenied, {"-L"}, kAccessDenied, ""},
      {"a trader file under -A", nullptr, "VASHTARI.DAT", kNoFreeHandle, {"-A"}, kNoFreeHandle,
       "", true},
      {"a trader file under -K -A", nullptr, "XENOS.DAT", kWriteError, {"-K", "-A"},
       kWriteError, "", true},
      // The log is checked against the data files before its first line.
      {"a trader file under -A with a log", nullptr, "VASHTARI.DAT", kNoFreeHandle,
       {"-A", "-Orun.log"}, kNoFreeHandle, ""},
      {"a lower-case trader file that a listing must find", "vashtari.dat", "VASHTARI.DAT",
       kNoFreeHandle, {"-F"}, kNoFreeHandle, ""},
      {"the main file at start-up", nullptr, "KVDATA.DAT", kAccessDenied, {"-A"}, kAccessDenied,
       "The file KVDATA.DAT is not located in the current subdir"},
      {"the ship file in the size check", nullptr, "VESSELS.DAT", kReadError, {"-B"}, kReadError,
       "(VESSELS.DAT) could not"},
      {"the ship status file", "vslstat.dat", "vslstat.dat", kAccessDenied, {"-D"},
       kAccessDenied, ""},
      {"the log", nullptr, "run.log", kBadPath, {"-Orun.log", "-D"}, 0,
       "Invalid filename for log: run.log"},
  };
  for (const LookupFault& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    WriteSettledGame(dir);
    if (c.stored_as != nullptr && std::string(c.stored_as) == "vslstat.dat") {
      dir.WriteFile(c.stored_as, Bytes{1, 2, 3});
    } else if (c.stored_as != nullptr) {
      fs::rename(dir.PathOf(kVashtariFile.name), dir.PathOf(c.stored_as));
    }
    const std::map<std::string, Bytes> before = Snapshot(dir, kTopEntries);
    ToolRun run(dir);
    run.files().FailAlways(OpType::kFind, c.fails, c.code);
    EXPECT_EQ(run.Run(c.arguments), c.exit_code);
    if (*c.shown != '\0') { EXPECT_TRUE(Shows(run, c.shown)) << run.console().Text(); }
    std::map<std::string, Bytes> after = Snapshot(dir, kTopEntries);
    after.erase("run.log");
    if (c.others_change) {
      // The file that could not be told and its temporary name only.
      const std::string stored = c.stored_as != nullptr ? c.stored_as : c.fails;
      const std::string temporary = std::string(c.fails) == kXenosFile.name
                                        ? kXenosFile.temporary_name
                                        : kVashtariFile.temporary_name;
      for (const std::string& name : {stored, temporary}) {
        EXPECT_EQ(after.count(name), before.count(name)) << name;
        if (before.count(name) != 0) { EXPECT_EQ(after[name], before.at(name)) << name; }
      }
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

TEST(FileProtocol, ATraderFileThatTakesItsNameMeanwhileIsKept) {
  // The lookup says "not there" while the file is there, as when another
  // program makes it between the lookup and the rename: the made file must
  // not take its place.
  for (const DataFileLayout* layout : {&kVashtariFile, &kXenosFile}) {
    SCOPED_TRACE(layout->name);
    GameDir dir;
    WriteSettledGame(dir);
    dir.WriteFile(layout->name, Bytes(layout->ExpectedSize(), 7));
    const std::map<std::string, Bytes> before = Snapshot(dir, kTopEntries);
    ToolRun run(dir);
    run.files().HideAlways(layout->name);
    EXPECT_EQ(run.Run({layout == &kXenosFile ? "-L" : "-F"}), kAccessDenied);
    EXPECT_EQ(Snapshot(dir, kTopEntries), before);
    // The system's "there by then" gets its own hint, not the read-only one.
    const std::vector<std::string> lines = run.console().error_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("A file of that name appeared while KVMedic ran", 0), 0u) << lines[1];
  }
}

TEST(FileProtocol, WhatStandsUnderATemporaryNameIsRemovedFirst) {
  struct Case {
    const char* what;
    const DataFileLayout* layout;
    bool folder;  // a folder of the temporary name, else a stale file
    int exit_code;
  };
  const Case cases[] = {
      {"a stale copy of the trim", &kMainFile, false, 0},
      {"a stale trader file", &kXenosFile, false, 0},
      {"a folder where the trim's copy goes", &kMainFile, true, kAccessDenied},
      {"a folder where a trader file is made", &kXenosFile, true, kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    WriteSettledGame(dir);
    const bool trims = c.layout == &kMainFile;
    const Bytes main_file = dir.ReadFile(kMainFile.name);
    Bytes grown = main_file;
    grown.insert(grown.end(), 3 * kMainFile.record_size, 0x55);
    if (trims) dir.WriteFile(kMainFile.name, grown);
    if (!trims) dir.Remove(c.layout->name);
    if (c.folder) {
      fs::create_directory(dir.PathOf(c.layout->temporary_name));
    } else {
      dir.WriteFile(c.layout->temporary_name, Bytes(300000, 0xEE));
    }
    ToolRun run(dir);
    EXPECT_EQ(run.Run({trims ? "-B" : "-L"}), c.exit_code);
    if (c.folder) {
      // Nothing could be made: the data files are as they were.
      EXPECT_TRUE(fs::is_directory(dir.PathOf(c.layout->temporary_name)));
      EXPECT_EQ(dir.ReadFile(kMainFile.name), trims ? grown : main_file);
      EXPECT_EQ(dir.Exists(c.layout->name), trims);
    } else {
      EXPECT_FALSE(dir.Exists(c.layout->temporary_name));
      EXPECT_EQ(dir.ReadFile(c.layout->name),
                trims ? main_file : Bytes(c.layout->ExpectedSize(), 0));
    }
  }
}

#ifdef _WIN32
TEST(FileProtocol, ALogNamedWithATrailingDotIsRefusedAsTheFileItOpens) {
  // Windows drops a trailing dot: these names open game files (a trailing
  // blank cannot be given, since a blank ends a parameter).
  for (const char* name : {"KVDATA.DAT.", "kvdata.dat..", "KVDATA.NEW."}) {
    SCOPED_TRACE(name);
    GameDir dir;
    WriteSettledGame(dir);
    Bytes main_file = dir.ReadFile(kMainFile.name);
    main_file.insert(main_file.end(), kMainFile.record_size, 0x55);
    dir.WriteFile(kMainFile.name, main_file);
    ToolRun run(dir);
    EXPECT_EQ(run.Run({std::string("-O") + name, "-B", "-D"}), 0);
    std::vector<std::string> lines = run.ReportLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), std::string("Invalid filename for log: ") + name);
    main_file.resize(kMainFile.ExpectedSize());
    EXPECT_EQ(dir.ReadFile(kMainFile.name), main_file);
  }
}
#endif

}  // namespace
}  // namespace kv
