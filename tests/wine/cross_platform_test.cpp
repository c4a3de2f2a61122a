// The same damaged universes mended by the Linux tool and by kvmedic.exe
// under Wine, with the same parameters: the same exit code, the same lines on
// the screen and the same bytes in every file they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "database/calendar.h"
#include "platform/posix/system_clock.h"
#include "sample/universe.h"
#include "support/game_dir.h"
#include "support/process_run.h"
#include "wine_run.h"

namespace kv {
namespace {

using sample::FileDamage;
using testing::Bytes;
using testing::GameDir;
using testing::Output;
using testing::ProcessResult;
using testing::RunProcess;
using testing::RunUnderWine;
using testing::ToolBinary;
using testing::WithLfLineEnds;

constexpr FileDamage kWhole = FileDamage::kNone;
constexpr FileDamage kGrown = FileDamage::kGrown;
constexpr FileDamage kShort = FileDamage::kShort;
constexpr FileDamage kMissing = FileDamage::kMissing;

struct Case {
  std::uint32_t seed;
  int percent;  // of the records damaged
  FileDamage main, ships, vashtari, xenos;
  // The log named in the parameters, with the lines of an earlier run in it
  // before this one; nullptr when none is named.
  const char* log;
  std::vector<std::string> parameters;
};

const Case kCases[] = {
    {1, 5, kWhole, kWhole, kWhole, kWhole, nullptr, {"-A"}},
    {2, 10, kGrown, kWhole, kWhole, kWhole, nullptr, {"-B"}},
    {3, 8, kWhole, kGrown, kWhole, kWhole, nullptr, {"-B"}},
    {4, 12, kGrown, kGrown, kWhole, kWhole, "repair.log", {"-A", "-Orepair.log"}},
    {5, 5, kWhole, kWhole, kMissing, kMissing, nullptr, {"-F", "-L"}},
    {6, 15, kWhole, kWhole, kMissing, kWhole, "repair.log", {"-A", "-Orepair.log"}},
    {7, 20, kWhole, kWhole, kWhole, kMissing, "KVMEDIC.LOG", {"-OKVMEDIC.LOG", "-L"}},
    {8, 5, kWhole, kWhole, kWhole, kWhole, nullptr, {"-C7", "-D", "-E"}},
    {9, 25, kWhole, kWhole, kWhole, kWhole, nullptr, {"-T", "-N"}},
    {10, 30, kWhole, kWhole, kWhole, kWhole, nullptr, {"-S", "-P"}},
    {11, 10, kGrown, kWhole, kWhole, kWhole, nullptr, {"-A", "-B"}},
    {12, 10, kWhole, kShort, kWhole, kWhole, nullptr, {"-A"}},
    {13, 5, kShort, kWhole, kWhole, kWhole, "short.log", {"-B", "-Oshort.log"}},
    {14, 40, kWhole, kWhole, kWhole, kWhole, "LOG.TXT", {"-OLOG.TXT", "-A"}},
    {15, 10, kWhole, kWhole, kMissing, kMissing, nullptr, {"-A"}},
    {16, 50, kGrown, kWhole, kMissing, kWhole, nullptr, {"-R", "-A"}},
    {17, 10, kGrown, kGrown, kMissing, kMissing, "repair.log", {"-Orepair.log", "-A"}},
    {18, 3, kWhole, kWhole, kWhole, kWhole, nullptr, {"-c30", "-p", "-s"}},
    {19, 60, kWhole, kGrown, kWhole, kWhole, "log-T.txt", {"-N", "-Olog-T.txt", "-B"}},
    {20, 100, kWhole, kWhole, kWhole, kWhole, "all.log", {"-Oall.log", "-A", "-A"}},
};

DayNumber Today() {
  SystemClock clock;
  return DayNumberOf(GameDateText(clock.Now()));
}

void WriteUniverse(const Case& c, DayNumber today, const GameDir& dir) {
  sample::Universe universe = sample::MakeSoundUniverse(c.seed, today);
  sample::DamageOptions damage;
  damage.seed = c.seed;
  damage.percent = c.percent;
  damage.main_file = c.main;
  damage.ship_file = c.ships;
  damage.vashtari_file = c.vashtari;
  damage.xenos_file = c.xenos;
  sample::Damage(universe, damage);
  ASSERT_TRUE(sample::WriteUniverse(universe, dir.path()));
  if (c.log != nullptr) {
    const std::string earlier = "LOG-> Line of an earlier run\r\n";
    dir.WriteFile(c.log, Bytes(earlier.begin(), earlier.end()));
  }
}

// Every file in the directory by name. The log's header holds the time of
// day, the one thing in which two runs a moment apart may differ; it is
// masked.
std::map<std::string, std::string> FilesOf(const GameDir& dir, const char* log) {
  static const std::regex kTimeOfDay(" at \\d\\d:\\d\\d:\\d\\d [AP]M\r\n");
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    Bytes bytes = dir.ReadFile(name);
    std::string text(bytes.begin(), bytes.end());
    if (log != nullptr && name == log) {
      text = std::regex_replace(text, kTimeOfDay, " at hh:mm:ss XM\r\n");
    }
    files[name] = text;
  }
  return files;
}

std::string Describe(const Case& c) {
  std::string text = "seed " + std::to_string(c.seed) + ":";
  for (const std::string& parameter : c.parameters) text += " " + parameter;
  return text;
}

struct BothRuns {
  ProcessResult linux_run, windows_run;
  GameDir linux_dir, windows_dir;
};

// Runs both tools on copies of the same universe. A run that straddles
// midnight would stamp different days; it is made again.
void RunBoth(const Case& c, std::optional<BothRuns>* runs) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DayNumber today = Today();
    runs->emplace();
    BothRuns& both = **runs;
    WriteUniverse(c, today, both.linux_dir);
    WriteUniverse(c, today, both.windows_dir);
    both.linux_run = RunProcess(both.linux_dir.path(), ToolBinary(), c.parameters, Output::kPipe);
    both.windows_run = RunUnderWine(both.windows_dir.path(), c.parameters, Output::kPipe);
    if (Today() == today) return;
  }
}

TEST(CrossPlatform, DamagedUniversesAreMendedAlikeOnLinuxAndOnWindows) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(Describe(c));
    std::optional<BothRuns> runs;
    RunBoth(c, &runs);
    ASSERT_TRUE(runs.has_value());
    const ProcessResult& linux_run = runs->linux_run;
    const ProcessResult& windows_run = runs->windows_run;

    EXPECT_EQ(windows_run.exit_code, linux_run.exit_code);
    // Windows ends its lines with CR LF where Linux writes LF; the lines
    // themselves, the report lines among them, are the same.
    EXPECT_EQ(WithLfLineEnds(windows_run.out), linux_run.out);
    EXPECT_EQ(WithLfLineEnds(windows_run.err), linux_run.err);
    EXPECT_NE(linux_run.out.find("LOG-> "), std::string::npos) << "no report line";

    const auto linux_files = FilesOf(runs->linux_dir, c.log);
    const auto windows_files = FilesOf(runs->windows_dir, c.log);
    std::vector<std::string> linux_names, windows_names;
    for (const auto& [name, bytes] : linux_files) linux_names.push_back(name);
    for (const auto& [name, bytes] : windows_files) windows_names.push_back(name);
    EXPECT_EQ(windows_names, linux_names);
    for (const auto& [name, bytes] : linux_files) {
      auto found = windows_files.find(name);
      if (found != windows_files.end()) {
        EXPECT_TRUE(found->second == bytes) << name;
      }
    }
  }
}

// The data files of the directory by name; none for one that is not there.
std::map<std::string, std::optional<Bytes>> DataFilesOf(const GameDir& dir) {
  std::map<std::string, std::optional<Bytes>> files;
  for (const char* name : {"KVDATA.DAT", "VESSELS.DAT", "VASHTARI.DAT", "XENOS.DAT"}) {
    files[name] = dir.Exists(name) ? std::optional<Bytes>(dir.ReadFile(name)) : std::nullopt;
  }
  return files;
}

// The backup folder that the Windows build's -K -A made is put back by
// either build's -U to the same bytes, those before the run; and -R -U
// sees alike on both that a restore would change files.
TEST(CrossPlatform, BothRestoreTheSameBackupFolderToTheSameBytes) {
  const Case c{21, 10, kGrown, kWhole, kWhole, kMissing, nullptr, {"-K", "-A"}};
  GameDir windows_dir;
  WriteUniverse(c, Today(), windows_dir);
  const auto before = DataFilesOf(windows_dir);
  ASSERT_EQ(RunUnderWine(windows_dir.path(), c.parameters, Output::kPipe).exit_code, 0);
  ASSERT_NE(DataFilesOf(windows_dir), before);
  GameDir linux_dir;
  std::filesystem::copy(windows_dir.path(), linux_dir.path(),
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);

  const ProcessResult windows_report = RunUnderWine(windows_dir.path(), {"-R", "-U"}, Output::kPipe);
  const ProcessResult linux_report = RunProcess(linux_dir.path(), ToolBinary(), {"-R", "-U"}, Output::kPipe);
  EXPECT_EQ(windows_report.exit_code, 1);
  EXPECT_EQ(linux_report.exit_code, 1);
  std::string windows_lines = WithLfLineEnds(windows_report.out);
  std::replace(windows_lines.begin(), windows_lines.end(), '\\', '/');
  EXPECT_EQ(windows_lines, linux_report.out);

  const ProcessResult windows_run = RunUnderWine(windows_dir.path(), {"-U"}, Output::kPipe);
  const ProcessResult linux_run = RunProcess(linux_dir.path(), ToolBinary(), {"-U"}, Output::kPipe);
  EXPECT_EQ(windows_run.exit_code, 0) << windows_run.err;
  EXPECT_EQ(linux_run.exit_code, 0) << linux_run.err;
  EXPECT_NE(windows_run.out.find("LOG-> Removed XENOS.DAT"), std::string::npos) << windows_run.out;
  EXPECT_EQ(DataFilesOf(windows_dir), before);
  EXPECT_EQ(DataFilesOf(linux_dir), before);
}

}  // namespace
}  // namespace kv
