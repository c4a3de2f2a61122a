/*
 * Runs the tool in a prepared game directory and checks what start-up leaves on disk, on the
 * screen and in the exit code. Each test sets up the files first, then builds a ToolRun on them,
 * adds a failure if needed, and runs. Results are read back through GameDir, so they show the
 * stored bytes.
 */
#include <gtest/gtest.h>

#include "database/config_record.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;
using testing::OpType;
using testing::ToolRun;

const std::vector<std::string> kNotLocated = {
    "The file KVDATA.DAT is not located in the current subdir",
    "Change to the subdirectory where it is and rerun this util.",
};

// The screen lines after the loading line, when start-up stopped the run.
std::vector<std::string> StopLines(ToolRun& run) {
  std::vector<std::string> lines = run.console().Lines();
  // Skipping the first line relies on the loading line having been shown.
  return std::vector<std::string>(lines.begin() + 1, lines.end());
}

TEST(StartupLoad, FillsInZeroSettingsAndAlwaysRewritesRecordZero) {
  GameDir dir;
  dir.WriteBlankGame();
  ToolRun run(dir);
  EXPECT_EQ(run.Run({"?"}), 0);
  ConfigRecord config = dir.Read<ConfigRecord>(kMainFile, 0);
  const std::int16_t expected[] = {85, 200, 689, 754, 30, 30, 10};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(config.Get(kSettingDefaults[i].field), expected[i]) << i;
  }
  // Nothing else of record 0 is touched.
  for (std::size_t i = 0; i < 126; ++i) {
    // The seven 16-bit settings fill bytes 88 to 101, as 88 + 7 * 2 = 102.
    if (i < 88 || i >= 102) {
      EXPECT_EQ(config.bytes[i], 0) << i;
    }
  }
}

TEST(StartupLoad, KeepsNonZeroSettingsByteForByteAndWritesNothing) {
  GameDir dir;
  dir.WriteBlankGame();
  ConfigRecord config;
  // The cast wraps at 256, so only byte 73 becomes zero (73 * 7 + 1 = 512), outside the settings,
  // which all start non-zero.
  for (std::size_t i = 0; i < 126; ++i) config.bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  config.Set(ConfigRecord::Game_Setting_3, -5);  // negative values stay too
  dir.Write(kMainFile, 0, config);
  ToolRun run(dir);
  EXPECT_EQ(run.Run({"?"}), 0);
  EXPECT_EQ(dir.Read<ConfigRecord>(kMainFile, 0).bytes, config.bytes);
  // Equal bytes alone would not reveal a rewrite of the same content, so writes are counted too.
  EXPECT_EQ(run.files().CountOf(OpType::kWrite, "KVDATA.DAT"), 0);
}

TEST(StartupLoad, WithoutTheMainFileShowsTwoLinesAndEndsWithTwoEvenForUsage) {
  for (const char* argument : {"/?", "-A"}) {
    GameDir dir;
    ToolRun run(dir);
    EXPECT_EQ(run.Run({argument}), kFileNotFound);
    EXPECT_EQ(StopLines(run), kNotLocated);
    EXPECT_TRUE(run.console().error_lines().empty());
  }
}

TEST(StartupLoad, AFileThatCannotBeOpenedForUpdateIsNotLocated) {
  GameDir dir;
  dir.WriteBlankGame();
  ToolRun run(dir);
  run.files().FailAlways(OpType::kOpenForUpdate, "KVDATA.DAT", 5);
  // The screen matches that of a missing file; only the exit code tells the two apart.
  EXPECT_EQ(run.Run({"-A"}), kAccessDenied);
  EXPECT_EQ(StopLines(run), kNotLocated);
}

TEST(StartupLoad, ShortFilesEndWithReadError) {
  // With no records, reading record 0 fails; with one, record 0 loads and record 1 fails.
  for (int records : {0, 1}) {
    GameDir dir;
    dir.WriteBlankFile(kMainFile, records);
    ToolRun run(dir);
    EXPECT_EQ(run.Run({"-A"}), 100) << records;
    EXPECT_EQ(run.console().error_lines(),
              (std::vector<std::string>{
                  "KVMedic has ended in error, the errorcode is 100",
                  "While reading KVDATA.DAT: record " + std::to_string(records) +
                      " is past the end of the file"}));
  }
}

TEST(StartupLoad, FindsTheMainFileInAnyLetterCase) {
  GameDir dir;
  dir.WriteBlankGame();
  std::rename(dir.PathOf("KVDATA.DAT").c_str(), dir.PathOf("kvdata.dat").c_str());
  ToolRun run(dir);
  EXPECT_EQ(run.Run({"?"}), 0);
  // The copied layout carries the renamed file's name for reading it back.
  DataFileLayout lower_case_main = kMainFile;
  lower_case_main.name = "kvdata.dat";
  EXPECT_EQ(dir.Read<ConfigRecord>(lower_case_main, 0).Get(ConfigRecord::Game_Setting_1), 85);
  EXPECT_FALSE(dir.Exists("KVDATA.DAT"));
}

TEST(EraseStatusFile, DeletesTheStatusFileInAnyCaseAndToleratesItsAbsence) {
  // The null entry stands for no status file; its cast gives the list one element type.
  for (const char* name : {"vslstat.dat", "VSLSTAT.DAT", static_cast<const char*>(nullptr)}) {
    GameDir dir;
    dir.WriteBlankGame();
    if (name != nullptr) dir.WriteFile(name, Bytes{1, 2, 3});
    ToolRun run(dir);
    EXPECT_EQ(run.Run({}), 0);
    if (name != nullptr) {
      EXPECT_FALSE(dir.Exists(name)) << name;
    }
  }
}

}  // namespace
}  // namespace kv
