// One run at a time: a run that is not alone in the game's directory changes
// nothing, and one that cannot make sure goes on and says so.
#include "safeguards/run_alone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/errors.h"
#include "support/directory_snapshot.h"
#include "support/fake_run_lock.h"
#include "support/game_dir.h"
#include "support/native_file_system.h"
#include "support/tool_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FakeRunLock;
using testing::GameDir;
using testing::Snapshot;
using testing::ToolRun;

// Every entry under the directory, folders included (with no bytes).
constexpr testing::SnapshotScope kEveryEntry{.folders = true};

// A blank game, whose start-up fills in record 0's settings, and a ship
// status file for the start-up to erase: any run that goes on changes both.
void WriteGameThatARunChanges(GameDir& dir) {
  dir.WriteBlankGame();
  dir.WriteFile("vslstat.dat", Bytes{'s', 't', 'a', 't'});
}

// The name this system's file system finds `name` by.
std::string FoundName(const GameDir& dir, const std::string& name) {
  testing::NativeFileSystem files(dir.path());
  return files.Find(name).name;
}

LockAnswer Held() { return LockAnswer{LockAnswer::State::kHeld, {}}; }
LockAnswer CannotTell(const char* words) {
  return LockAnswer{LockAnswer::State::kCannotTell, words};
}

TEST(RunAlone, ARunThatIsNotAloneChangesNothingAndEndsWith33) {
  struct Case {
    const char* what;
    std::function<void(GameDir&, FakeRunLock&)> arrange;
    std::vector<std::string> arguments;
    std::string line;
  };
  const Case cases[] = {
      {"another run holds the directory",
       [](GameDir&, FakeRunLock& lock) { lock.directory = Held(); },
       {"-K", "-A", "-Orun.log"},
       kAnotherRunLine},
      {"a bare run, which loads the game before its usage screen",
       [](GameDir&, FakeRunLock& lock) { lock.directory = Held(); },
       {},
       kAnotherRunLine},
      {"a report-only run",
       [](GameDir&, FakeRunLock& lock) { lock.directory = Held(); },
       {"-R", "-A"},
       kAnotherRunLine},
      {"the game holds KVDATA.DAT",
       [](GameDir&, FakeRunLock& lock) { lock.files["KVDATA.DAT"] = Held(); },
       {"-B", "-Orun.log"},
       "Another program holds KVDATA.DAT locked or open for writing; nothing was changed."},
      // The name the file is found by, where it is stored in lower case
      // (Windows finds it by the name asked for).
      {"the game holds the Xenos file, stored in lower case",
       [](GameDir& dir, FakeRunLock& lock) {
         fs::rename(dir.PathOf("XENOS.DAT"), dir.PathOf("xenos.dat"));
         lock.files[FoundName(dir, "XENOS.DAT")] = Held();
       },
       {"-K", "-L"},
       ""},
      // Held wins over a file system that could not tell for another file.
      {"one file cannot tell, another is held",
       [](GameDir&, FakeRunLock& lock) {
         lock.files["KVDATA.DAT"] = CannotTell("No locks available");
         lock.files["VESSELS.DAT"] = Held();
       },
       {"-A"},
       "Another program holds VESSELS.DAT locked or open for writing; nothing was changed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    WriteGameThatARunChanges(dir);
    FakeRunLock lock;
    c.arrange(dir, lock);
    const auto before = Snapshot(dir, kEveryEntry);
    ToolRun run(dir);
    run.set_lock(lock);
    EXPECT_EQ(run.Run(c.arguments), kLockViolation);
    EXPECT_EQ(Snapshot(dir, kEveryEntry), before);
    const std::string line =
        !c.line.empty() ? c.line
                        : "Another program holds " + FoundName(dir, "XENOS.DAT") +
                              " locked or open for writing; nothing was changed.";
    EXPECT_EQ(run.console().error_lines(), std::vector<std::string>{line});
    EXPECT_EQ(run.console().Text(), "");  // not even the loading line
  }
}

TEST(RunAlone, AFileSystemThatCannotLockGoesOnWithOneLine) {
  const std::string line =
      "KVMEDIC could not make sure that it runs alone in this directory (No locks "
      "available); going on.";
  // The directory, a data file, or both: one line either way.
  const std::function<void(FakeRunLock&)> arrangements[] = {
      [](FakeRunLock& lock) { lock.directory = CannotTell("No locks available"); },
      [](FakeRunLock& lock) { lock.files["VASHTARI.DAT"] = CannotTell("No locks available"); },
      [](FakeRunLock& lock) {
        lock.directory = CannotTell("No locks available");
        lock.files["KVDATA.DAT"] = CannotTell("Operation not supported");
      },
  };
  for (const auto& arrange : arrangements) {
    GameDir dir;
    WriteGameThatARunChanges(dir);
    const Bytes main_before = dir.ReadFile("KVDATA.DAT");
    FakeRunLock lock;
    arrange(lock);
    ToolRun run(dir);
    run.set_lock(lock);
    EXPECT_EQ(run.Run({"-D"}), 0);
    EXPECT_NE(dir.ReadFile("KVDATA.DAT"), main_before);  // the run went on
    EXPECT_FALSE(dir.Exists("vslstat.dat"));
    const std::vector<std::string> lines = run.console().Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << run.console().Text();
    EXPECT_TRUE(run.console().error_lines().empty());
  }
}

TEST(RunAlone, ChecksEachDataFileThatIsThereByTheNameItIsFoundBy) {
  GameDir dir;
  dir.WriteBlankGame();
  fs::rename(dir.PathOf("VASHTARI.DAT"), dir.PathOf("vashtari.dat"));
  dir.Remove("XENOS.DAT");
  FakeRunLock lock;
  ToolRun run(dir);
  run.set_lock(lock);
  EXPECT_EQ(run.Run({"-D"}), 0);
  EXPECT_EQ(lock.checked, (std::vector<std::string>{"KVDATA.DAT", "VESSELS.DAT",
                                                    FoundName(dir, "VASHTARI.DAT")}));
  EXPECT_NE(FoundName(dir, "VASHTARI.DAT"), "");
}

TEST(RunAlone, HelpTouchesNoFileAndNeedsNoLock) {
  GameDir dir;
  FakeRunLock lock;
  lock.directory = Held();
  ToolRun run(dir);
  run.set_lock(lock);
  EXPECT_EQ(run.Run({"-H"}), 0);
  EXPECT_NE(run.console().Text().find("Perform All Operations"), std::string::npos);
  EXPECT_TRUE(lock.checked.empty());
}

}  // namespace
}  // namespace kv
