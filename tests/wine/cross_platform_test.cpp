// The same damaged universes mended by the Linux tool and by kvmedic.exe
// under Wine, with the same parameters: the same exit code, the same lines on
// the screen and the same bytes in every file they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "database/calendar.h"
#include "platform/posix/system_clock.h"
#include "support/game_dir.h"
#include "support/mended_alike.h"
#include "support/process_run.h"
#include "wine_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::Describe;
using testing::ExpectMendedAlike;
using testing::GameDir;
using testing::MendCase;
using testing::Output;
using testing::ProcessResult;
using testing::RunProcess;
using testing::RunUnderWine;
using testing::ToolBinary;
using testing::WithLfLineEnds;
using testing::WriteMendCase;

DayNumber Today() {
  SystemClock clock;
  return DayNumberOf(GameDateText(clock.Now()));
}

struct BothRuns {
  ProcessResult linux_run, windows_run;
  GameDir linux_dir, windows_dir;
};

// Runs both tools on copies of the same universe. A run that straddles
// midnight would stamp different days; it is made again.
void RunBoth(const MendCase& c, std::optional<BothRuns>* runs) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DayNumber today = Today();
    runs->emplace();
    BothRuns& both = **runs;
    WriteMendCase(c, today, both.linux_dir);
    WriteMendCase(c, today, both.windows_dir);
    both.linux_run = RunProcess(both.linux_dir.path(), ToolBinary(), c.parameters, Output::kPipe);
    both.windows_run = RunUnderWine(both.windows_dir.path(), c.parameters, Output::kPipe);
    if (Today() == today) return;
  }
}

TEST(CrossPlatform, DamagedUniversesAreMendedAlikeOnLinuxAndOnWindows) {
  for (const MendCase& c : testing::MendCases()) {
    SCOPED_TRACE(Describe(c));
    std::optional<BothRuns> runs;
    RunBoth(c, &runs);
    ASSERT_TRUE(runs.has_value());
    // Windows ends its lines with CR LF where Linux writes LF; the lines
    // themselves, the report lines among them, are the same.
    ProcessResult windows_run = runs->windows_run;
    windows_run.out = WithLfLineEnds(windows_run.out);
    windows_run.err = WithLfLineEnds(windows_run.err);
    ExpectMendedAlike(c, runs->linux_run, runs->linux_dir, windows_run, runs->windows_dir);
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
  using sample::FileDamage;
  const MendCase c{21, 10, FileDamage::kGrown, FileDamage::kNone, FileDamage::kNone,
                   FileDamage::kMissing, nullptr, {"-K", "-A"}};
  GameDir windows_dir;
  WriteMendCase(c, Today(), windows_dir);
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
