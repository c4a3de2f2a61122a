#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/calendar.h"
#include "database/config_record.h"
#include "database/game_files.h"
#include "output/log.h"
#include "output/screen.h"
#include "output/separator.h"
#include "passes/passes.h"
#include "support/faulty_file_system.h"
#include "support/fixed_clock.h"
#include "support/game_dir.h"
#include "support/native_file_system.h"
#include "support/pass_journal.h"
#include "support/recording_console.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;

// The day number of the fixed clock's date, 7 March 2024.
constexpr DayNumber kToday = 13215;

// The record ranges that carry a day stamp, and the offset of that stamp.
struct DatedRange {
  int first_index;
  int last_index;
  std::size_t day_offset;
};

const DatedRange kDatedRanges[] = {
    {2, 151, 84},       // players: Last_On
    {1152, 1551, 86},   // ports: Update_Day
    {1552, 1701, 84},   // planets: Update_Day
};

// The day offset of record `index`, or -1 when the record carries no stamp.
int DayOffsetOf(int index) {
  for (const DatedRange& range : kDatedRanges) {
    if (index >= range.first_index && index <= range.last_index) {
      return static_cast<int>(range.day_offset);
    }
  }
  return -1;
}

// A whole KVDATA.DAT in which every byte differs from its neighbours, with
// start-up's seven settings non-zero so that start-up leaves record 0 as it is.
Bytes PatternedMainFile() {
  Bytes file(kMainFile.ExpectedSize());
  for (std::size_t i = 0; i < file.size(); ++i) {
    file[i] = static_cast<std::uint8_t>(i * 7 + i / kMainFile.record_size);
  }
  for (const SettingDefault& setting : kSettingDefaults) file[setting.field.offset] |= 1;
  return file;
}

// Every byte of `after` is that of `before`, except the day stamps, which all
// hold `stamp`.
void ExpectOnlyStampsChanged(const Bytes& before, const Bytes& after, DayNumber stamp) {
  ASSERT_EQ(after.size(), before.size());
  const auto low = static_cast<std::uint8_t>(static_cast<std::uint16_t>(stamp) & 0xFF);
  const auto high = static_cast<std::uint8_t>(static_cast<std::uint16_t>(stamp) >> 8);
  int wrong = 0;
  for (int index = 0; index < kMainFile.record_count; ++index) {
    const std::size_t start = static_cast<std::size_t>(index) * kMainFile.record_size;
    const int day = DayOffsetOf(index);
    for (std::size_t i = 0; i < kMainFile.record_size; ++i) {
      std::uint8_t expected = before[start + i];
      if (day >= 0 && i == static_cast<std::size_t>(day)) expected = low;
      if (day >= 0 && i == static_cast<std::size_t>(day) + 1) expected = high;
      if (after[start + i] != expected && ++wrong <= 3) {
        ADD_FAILURE() << "record " << index << " byte " << i << " is "
                      << int{after[start + i]} << ", expected " << int{expected};
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "bytes that differ from the expected file";
}

std::vector<std::string> Banner(int days) {
  return {
      kSeparator,
      "Date reset in process for 03/07/36 (KVST, Korvane Standard Time)",
      "Date will be set to " + std::to_string(days) + " day(s) ago for all records.",
      "Maintenance date will NOT be reset.",
      kSeparator,
  };
}

// The pass called on its own, as the dispatch calls it, on a game directory
// holding a patterned KVDATA.DAT; the file system journals only the pass.
class ResetDatesTest : public ::testing::Test {
 protected:
  ResetDatesTest() : real_files_(dir_.path()), files_(real_files_), screen_(console_),
                     log_(screen_, files_) {
    dir_.WriteFile(kMainFile.name, before_);
    Start();
  }

  // A run's start: the game's files as they are now, and today from the
  // clock.
  void Start() {
    context_.reset();
    game_files_.emplace(files_);
    day_.Refresh();
    context_.emplace(PassContext{*game_files_, day_, log_, screen_});
  }
  // The pass, and what it did put in place.
  void Reset(const std::string& parameter) {
    ResetDates(*context_, parameter);
    testing::PutInPlaceNow(*game_files_);
  }

  Bytes MainFile() const { return dir_.ReadFile(kMainFile.name); }

  GameDir dir_;
  Bytes before_ = PatternedMainFile();
  testing::NativeFileSystem real_files_;
  testing::FaultyFileSystem files_;
  testing::FixedClock clock_;
  GameDay day_{clock_};
  testing::RecordingConsole console_;
  Screen screen_;
  Log log_;
  std::optional<GameFiles> game_files_;
  std::optional<PassContext> context_;
};

TEST_F(ResetDatesTest, ParameterGivesTheDayCount) {
  struct Case {
    const char* parameter;
    int days;
  };
  const Case cases[] = {
      {"-C5", 5}, {"-C100", 100}, {"-C101", 1}, {"-C0", 1},    {"-C-3", 1},     {"-C", 1},
      {"-C5x", 1}, {"x-C5", 1},   {"-C65537", 1}, {"-C$10", 16}, {"1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    dir_.WriteFile(kMainFile.name, before_);
    Start();
    const std::size_t shown = console_.ReportLines().size();
    Reset(c.parameter);
    std::vector<std::string> lines = console_.ReportLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(shown),
                                       lines.end()),
              Banner(c.days));
    ExpectOnlyStampsChanged(before_, MainFile(), DaysAfter(kToday, -c.days));
  }
}

TEST_F(ResetDatesTest, OnlyThePlayerPortAndPlanetRecordsChangeAndTheFileIsPutInPlaceOnce) {
  Reset("-C5");
  ExpectOnlyStampsChanged(before_, MainFile(), DaysAfter(kToday, -5));
  EXPECT_EQ(testing::TimesPutInPlace(files_, kMainFile), 1);
}

TEST_F(ResetDatesTest, StampIsStartUpTodayLessTheCountInSixteenBits) {
  struct Case {
    DateTime at_start;  // when today is set
    DateTime at_pass;   // when the pass runs
    DayNumber stamp;    // for -C5
  };
  const Case cases[] = {
      // Past midnight the pass still stamps the start-up day.
      {{2024, 3, 7, 23, 59, 59}, {2024, 3, 8, 0, 0, 1}, kToday - 5},
      // 18 September 2077 is game day 32768, held as -32768.
      {{2077, 9, 18, 12, 0, 0}, {2077, 9, 18, 12, 0, 0}, 32763},
  };
  for (const Case& c : cases) {
    dir_.WriteFile(kMainFile.name, before_);
    clock_.Set(c.at_start);
    Start();
    clock_.Set(c.at_pass);
    Reset("-C5");
    ExpectOnlyStampsChanged(before_, MainFile(), c.stamp);
  }
}

TEST(ResetDatesRun, CommandLineSwitchResetsEveryStamp) {
  GameDir dir;
  dir.WriteBlankGame();
  const Bytes before = PatternedMainFile();
  dir.WriteFile(kMainFile.name, before);
  testing::ToolRun run(dir);
  ASSERT_EQ(run.Run({"-c7"}), 0);
  EXPECT_EQ(run.ReportLines(), Banner(7));
  ExpectOnlyStampsChanged(before, dir.ReadFile(kMainFile.name), kToday - 7);
}

}  // namespace
}  // namespace kv
