// KVNIGHT.CMD, the nightly job of the Windows zip, run by Wine's cmd as the
// Task Scheduler runs it: from a folder with blanks in its name, beside the
// tool, on a game's folder with blanks in its name. Its exit code is the
// job's, passed through from the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "database/calendar.h"
#include "database/game_files.h"
#include "platform/posix/system_clock.h"
#include "sample/universe.h"
#include "support/game_dir.h"
#include "support/process_run.h"
#include "wine_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::GameDir;
using testing::Output;
using testing::ProcessResult;
using testing::RunProcess;
using testing::RunWineProgram;
using testing::ToolBinary;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `path` as Wine's drive Z: shows it.
std::string OnDriveZ(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

std::map<std::string, Bytes> DataFiles(const std::string& directory) {
  std::map<std::string, Bytes> files;
  for (const DataFileLayout* layout : kDataFiles) {
    std::ifstream in(directory + "/" + layout->name, std::ios::binary);
    if (in) files[layout->name] = Bytes(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

class NightlyJobUnderWine : public ::testing::Test {
 protected:
  NightlyJobUnderWine() {
    fs::create_directory(tool_folder_);
    fs::create_directory(game_folder_);
    // KVNIGHT.CMD with the zip's CR LF line ends, beside the tool under the
    // name the zip gives it.
    std::string script = ReadText(std::string(KVMEDIC_SOURCE_DIR) + "/packaging/KVNIGHT.CMD");
    std::string crlf;
    for (char c : script) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::ofstream(tool_folder_ + "/KVNIGHT.CMD", std::ios::binary) << crlf;
    fs::copy_file(KVMEDIC_WINDOWS_BINARY,
                  tool_folder_ + "/" + fs::path(KVMEDIC_WINDOWS_BINARY).filename().string());
  }

  void MakeUniverse(int damage_percent) {
    SystemClock clock;
    sample::Universe universe =
        sample::MakeSoundUniverse(7, DayNumberOf(GameDateText(clock.Now())));
    sample::DamageOptions damage;
    damage.seed = 7;
    damage.percent = damage_percent;
    sample::Damage(universe, damage);
    ASSERT_TRUE(sample::WriteUniverse(universe, game_folder_));
  }

  // Runs KVNIGHT.CMD on `game`, as a task's command line names it.
  ProcessResult RunJob(const std::string& game) {
    std::ofstream(runner_.PathOf("task.cmd"), std::ios::binary)
        << "@\"" << OnDriveZ(tool_folder_ + "/KVNIGHT.CMD") << "\" \"" << OnDriveZ(game)
        << "\"\r\n";
    return RunWineProgram(runner_.path(), {"cmd", "/c", OnDriveZ(runner_.PathOf("task.cmd"))});
  }

  GameDir top_;
  GameDir runner_;
  const std::string tool_folder_ = top_.PathOf("KVMEDIC tools");
  const std::string game_folder_ = top_.PathOf("Korvane game");
};

TEST_F(NightlyJobUnderWine, RepairsADamagedUniverseAsTheJobsDoAndThenFindsItSound) {
  MakeUniverse(5);
  // What the jobs of the nightly run, without -C, make of the same files.
  GameDir by_jobs;
  for (const auto& [name, bytes] : DataFiles(game_folder_)) by_jobs.WriteFile(name, bytes);
  ASSERT_EQ(RunProcess(by_jobs.path(), ToolBinary(),
                       {"-B", "-D", "-E", "-T", "-N", "-S", "-P", "-L", "-F"}, Output::kPipe)
                .exit_code,
            0);

  ProcessResult run = RunJob(game_folder_);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(": damage found (Mends found: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(": mended, now sound"), std::string::npos) << run.out;
  EXPECT_EQ(DataFiles(game_folder_), DataFiles(by_jobs.path()));
  EXPECT_TRUE(fs::is_directory(game_folder_ + "/kvmedic-backup"));
  EXPECT_TRUE(fs::is_regular_file(game_folder_ + "/kvmedic.log"));
  std::string report = ReadText(tool_folder_ + "/KVNIGHT.LOG");
  EXPECT_NE(report.find(": mended, now sound"), std::string::npos) << report;

  ProcessResult again = RunJob(game_folder_);
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_NE(again.out.find(": sound, nothing to mend"), std::string::npos) << again.out;
}

TEST_F(NightlyJobUnderWine, EndsWithTheCodeOfWhatKeptItFromFinishing) {
  MakeUniverse(5);
  fs::create_directory(top_.PathOf("Empty folder"));
  struct Case {
    const char* what;
    const DataFileLayout* file;  // a data file cut short by a record, or nullptr
    std::string game;     // the folder the job is given
    int exit_code;
    const char* says;
  };
  const Case kCases[] = {
      {"a folder that is not there", nullptr, top_.PathOf("No such folder"), 3,
       "the game's folder cannot be entered (3)"},
      {"a folder without the game: the start-up's stop", nullptr, top_.PathOf("Empty folder"), 2,
       "the check did not finish: kvmedic ended with 2"},
      {"a short trader file", &kXenosFile, game_folder_, 100,
       "the check did not finish: kvmedic ended with 100"},
      {"a truncated ship file", &kShipFile, game_folder_, 100,
       "a data file is truncated: keep the game closed"},
  };
  for (const Case& c : kCases) {
    if (c.file != nullptr) {
      MakeUniverse(5);
      std::string path = game_folder_ + "/" + c.file->name;
      fs::resize_file(path, fs::file_size(path) - c.file->record_size);
    }
    auto before = DataFiles(game_folder_);
    ProcessResult run = RunJob(c.game);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.what << ": " << run.out;
    EXPECT_EQ(DataFiles(game_folder_), before) << c.what;
    EXPECT_FALSE(fs::exists(game_folder_ + "/kvmedic-backup")) << c.what;
  }
}

}  // namespace
}  // namespace kv
