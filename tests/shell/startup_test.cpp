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
    if (i < 88 || i >= 102) {
      EXPECT_EQ(config.bytes[i], 0) << i;
    }
  }
}

TEST(StartupLoad, KeepsNonZeroSettingsByteForByteAndWritesNothing) {
  GameDir dir;
  dir.WriteBlankGame();
  ConfigRecord config;
  for (std::size_t i = 0; i < 126; ++i) config.bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  config.Set(ConfigRecord::Game_Setting_3, -5);  // negative values stay too
  dir.Write(kMainFile, 0, config);
  ToolRun run(dir);
  EXPECT_EQ(run.Run({"?"}), 0);
  EXPECT_EQ(dir.Read<ConfigRecord>(kMainFile, 0).bytes, config.bytes);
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
  EXPECT_EQ(run.Run({"-A"}), kAccessDenied);
  EXPECT_EQ(StopLines(run), kNotLocated);
}

TEST(StartupLoad, ShortFilesEndWithReadError) {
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
  DataFileLayout lower_case_main = kMainFile;
  lower_case_main.name = "kvdata.dat";
  EXPECT_EQ(dir.Read<ConfigRecord>(lower_case_main, 0).Get(ConfigRecord::Game_Setting_1), 85);
  EXPECT_FALSE(dir.Exists("KVDATA.DAT"));
}

TEST(EraseStatusFile, DeletesTheStatusFileInAnyCaseAndToleratesItsAbsence) {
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

TEST(OpenLog, RefusesToWriteIntoAGameFile) {
  for (const char* name : {"KVDATA.DAT", "kvdata.dat", "sub/XENOS.NEW", "VESSELS.DAT"}) {
    GameDir dir;
    dir.WriteBlankGame();
    ToolRun repair(dir);
    ASSERT_EQ(repair.Run({"-D"}), 0);
    Bytes main = dir.ReadFile("KVDATA.DAT");
    Bytes ships = dir.ReadFile("VESSELS.DAT");
    ToolRun run(dir);
    EXPECT_EQ(run.Run({std::string("-O") + name, "-D"}), 0) << name;
    EXPECT_EQ(run.ReportLines().front(), std::string("Invalid filename for log: ") + name);
    EXPECT_EQ(dir.ReadFile("KVDATA.DAT"), main) << name;
    EXPECT_EQ(dir.ReadFile("VESSELS.DAT"), ships) << name;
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
