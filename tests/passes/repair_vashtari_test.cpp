/*
 * Runs the whole tool with -F against a game directory made for the test and judges the Vashtari
 * pass by its report lines, its exit code and the bytes left on disk. A test plants damaged
 * records before the run and afterwards compares what it reads back with records rebuilt from the
 * same seeds, so a stray change to an unchecked byte fails too. Report lines carry the trader's
 * number, which lets one run hold many cases, one to a trader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "database/trader_records.h"
#include "output/separator.h"
#include "support/faulty_file_system.h"
#include "support/game_dir.h"
#include "support/pass_journal.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;
using testing::OpType;
using testing::ToolRun;

// Kept apart from kClosing because a run stopped by a short file reports these lines and its fixes
// but never the closing ones.
const std::vector<std::string> kBanner = {
    kSeparator,
    "Vashtari regeneration and repair in progress, home base will NOT",
    "be reclaimed if its been taken.",
};
const std::vector<std::string> kClosing = {"Vashtari repairs complete", kSeparator};

// The whole report of a pass that reached its end. With no fixes it is three banner lines followed
// directly by two closing ones, so Framed({}) also asserts that nothing was reported as mended.
std::vector<std::string> Framed(const std::vector<std::string>& fixes) {
  std::vector<std::string> lines = kBanner;
  lines.insert(lines.end(), fixes.begin(), fixes.end());
  lines.insert(lines.end(), kClosing.begin(), kClosing.end());
  return lines;
}

// A sound Vashtari whose every byte that no field names holds a pattern, so
// that a byte the pass should leave alone shows when it moves.
VashtariRecord SoundVashtari(std::uint8_t seed) {
  VashtariRecord v;
  // Values stay within 20 to 119: seed 1 gives 21, 24, 27 and so on up to 117 at i = 32, then 20
  // at i = 33. None is 0, so a zeroed word shows, and none is above 125, so the names hold only
  // clean codes.
  for (std::size_t i = 0; i < v.bytes.size(); ++i) {
    v.bytes[i] = static_cast<std::uint8_t>((seed + 3 * i) % 100 + 20);
  }
  // The pattern alone would not be sound. A length byte could pass 25, and a word of two bytes of
  // at least 20 is at least 20 * 256 + 20 = 5140, beyond the 1000 allowed for Location, so the
  // checked fields get values inside their limits.
  v.Text(VashtariRecord::Name)[0] = 7;
  v.Text(VashtariRecord::Ship_Name)[0] = 12;
  v.Set(VashtariRecord::Location, 17);
  v.Set(VashtariRecord::Fighters, 1200);
  v.Set(VashtariRecord::Shields, 300);
  v.Set(VashtariRecord::Corbomite_Level, 40);
  v.Set(VashtariRecord::Destination, 912);
  return v;
}

// `v` with the four cleared words at 0, as the pass writes it.
VashtariRecord Cleared(VashtariRecord v) {
  for (std::size_t i = 0; i < VashtariRecord::Cleared_Words.count; ++i) {
    v.Set(VashtariRecord::Cleared_Words[i], 0);
  }
  return v;
}

class RepairVashtariTest : public ::testing::Test {
 protected:
  // Members are constructed in declaration order and run_ is built from dir_, so dir_ must stay
  // declared first.
  RepairVashtariTest() : run_(dir_) { dir_.WriteBlankGame(); }

  void Put(int number, const VashtariRecord& v) { dir_.Write(kVashtariFile, number, v); }
  VashtariRecord Get(int number) { return dir_.Read<VashtariRecord>(kVashtariFile, number); }

  GameDir dir_;
  ToolRun run_;
};

TEST_F(RepairVashtariTest, CreatesAMissingFileOfBlankRecordsWithoutALine) {
  dir_.Remove(kVashtariFile.name);
  ASSERT_EQ(run_.Run({"-F"}), 0);
  EXPECT_EQ(run_.ReportLines(), Framed({}));
  // 41 records of 70 bytes: record 0 and traders 1 to 40. Zero is valid in the checked fields, so
  // the blank traders pass without a line.
  EXPECT_EQ(dir_.ReadFile(kVashtariFile.name), Bytes(2870, 0));
  EXPECT_FALSE(dir_.Exists("VASHTARI.NEW"));
}

// The new file is made whole under a temporary name before it takes its own,
// so a failure part way leaves no short VASHTARI.DAT for the game (or the next
// run) to stop on; the next run makes the file again.
TEST_F(RepairVashtariTest, AFailedCreationLeavesNoFileAndTheNextRunMakesIt) {
  struct Case {
    OpType type;
    int code;
  };
  const Case cases[] = {{OpType::kCreateNew, 5},  {OpType::kWrite, 101}, {OpType::kSync, 101},
                        {OpType::kClose, 101}, {OpType::kSetAttributes, 5},
                        {OpType::kRenameNoReplace, 5}};
  for (const Case& c : cases) {
    const char* type = testing::OpTypeName(c.type);
    // A directory of its own for each case, so that files put in place by one failing run cannot
    // reach the next.
    GameDir dir;
    dir.WriteBlankGame();
    dir.Remove(kVashtariFile.name);
    ToolRun failing(dir);
    // The fault is tied to the temporary name, and Run must hand back the planted code itself, 5
    // or 101.
    failing.files().FailAlways(c.type, "VASHTARI.NEW", c.code);
    EXPECT_EQ(failing.Run({"-F"}), c.code) << type;
    // The pass ran on the file made in memory; putting it in place failed.
    // Start-up's filling of record 0 is in the new KVDATA.DAT, which a failed
    // rename finds put in place already.
    std::vector<std::string> lines = Framed({});
    if (c.type == OpType::kRenameNoReplace) {
      lines.push_back("Put in place before the failure: KVDATA.DAT");
    }
    EXPECT_EQ(failing.ReportLines(), lines) << type;
    EXPECT_FALSE(dir.Exists(kVashtariFile.name)) << type;
    EXPECT_FALSE(dir.Exists(kVashtariFile.temporary_name)) << type;  // removed, not left

    // Same directory, but a new ToolRun without the planted fault: the next run must recover with
    // no cleaning up in between.
    ToolRun rerun(dir);
    EXPECT_EQ(rerun.Run({"-F"}), 0) << type;
    EXPECT_EQ(rerun.ReportLines(), Framed({})) << type;
    EXPECT_EQ(dir.ReadFile(kVashtariFile.name), Bytes(2870, 0)) << type;
  }
}

// Each case damages one field of its own trader: the third case, Location 1001, goes to trader 3
// and its line ends in #3. The limits themselves are valid, and -32768 and 32767 try the ends of
// the 16-bit range.
TEST_F(RepairVashtariTest, LimitsAreValidAndOnePastThemIsCleared) {
  struct Case {
    Int16Field field;
    std::int16_t value;
    const char* message;  // nullptr: the value is sound
  };
  const char* const kLocation = "Invalid Vashtari location cleared for Vashtari #";
  const char* const kFighters = "Invalid Vashtari fighters cleared for Vashtari #";
  const char* const kShields = "Invalid Vashtari shields cleared for Vashtari #";
  const char* const kCorbomite = "Invalid Vashtari corbomite level cleared for Vashtari #";
  const char* const kDestination = "Invalid Vashtari destination cleared for Vashtari #";
  const Case cases[] = {
      {VashtariRecord::Location, 0, nullptr},
      {VashtariRecord::Location, 1000, nullptr},
      {VashtariRecord::Location, 1001, kLocation},
      {VashtariRecord::Location, -1, kLocation},
      {VashtariRecord::Fighters, 30000, nullptr},
      {VashtariRecord::Fighters, 30001, kFighters},
      {VashtariRecord::Fighters, -32768, kFighters},
      {VashtariRecord::Shields, 2000, nullptr},
      {VashtariRecord::Shields, 2001, kShields},
      {VashtariRecord::Shields, -1, kShields},
      {VashtariRecord::Corbomite_Level, 1000, nullptr},
      {VashtariRecord::Corbomite_Level, 1001, kCorbomite},
      {VashtariRecord::Corbomite_Level, -5, kCorbomite},
      {VashtariRecord::Destination, 1000, nullptr},
      {VashtariRecord::Destination, 1001, kDestination},
      {VashtariRecord::Destination, 32767, kDestination},
  };
  std::vector<std::string> fixes;
  int number = 1;
  for (const Case& c : cases) {
    VashtariRecord v = SoundVashtari(static_cast<std::uint8_t>(number));
    v.Set(c.field, c.value);
    Put(number, v);
    if (c.message != nullptr) fixes.push_back(c.message + std::to_string(number));
    ++number;
  }
  ASSERT_EQ(run_.Run({"-F"}), 0);
  EXPECT_EQ(run_.ReportLines(), Framed(fixes));
  number = 1;
  for (const Case& c : cases) {
    // The pass zeroes the cleared words of sound traders as well, so Cleared applies to every case
    // and not only to those with a message.
    VashtariRecord expected = Cleared(SoundVashtari(static_cast<std::uint8_t>(number)));
    expected.Set(c.field, c.message != nullptr ? 0 : c.value);
    EXPECT_EQ(Get(number).bytes, expected.bytes) << "Vashtari " << number;
    ++number;
  }
}

// The length kept is the smallest of the stored length, 25 and garbage_at - 1. Length 30 with
// garbage at 3 keeps min(30, 25, 2) = 2, and length 25 with garbage at 25 keeps 24.
TEST_F(RepairVashtariTest, NamesAreCutToTheirCleanLeadingPartOfAtMost25) {
  struct Case {
    std::uint8_t length;
    std::size_t garbage_at;  // 1-based position of a code above 125; 0 for none
    std::uint8_t kept;       // the length written back
  };
  const Case cases[] = {
      {25, 0, 25}, {0, 0, 0},  {26, 0, 25}, {30, 0, 25},  {200, 0, 25},
      {255, 0, 25}, {10, 1, 0}, {10, 3, 2},  {30, 3, 2},   {25, 25, 24},
      {5, 6, 5},  // a code above 125 behind the length is filler
  };
  struct Name {
    TextField field;
    const char* message;
  };
  const Name names[] = {{VashtariRecord::Name, "Vashtari name cleaned for Vashtari#"},
                        {VashtariRecord::Ship_Name, "Vashtari ship name cleaned for Vashtari#"}};
  std::vector<std::string> fixes;
  std::vector<VashtariRecord> expected;
  int number = 1;
  // Eleven cases for each name: traders 1 to 11 try Name and traders 12 to 22 try Ship_Name.
  for (const Name& name : names) {
    for (const Case& c : cases) {
      VashtariRecord v = SoundVashtari(static_cast<std::uint8_t>(number));
      auto text = v.Text(name.field);
      text[0] = c.length;
      // Byte 0 is the length and the first character is at index 1, so garbage_at serves as an
      // index unchanged.
      if (c.garbage_at != 0) text[c.garbage_at] = 200;
      Put(number, v);
      // Built from v with its garbage still in it, so the test also demands that the byte 200
      // stays where it was.
      VashtariRecord mended = Cleared(v);
      mended.Text(name.field)[0] = c.kept;  // the characters stay where they are
      expected.push_back(mended);
      // A line is due only when the length changes; lengths 0 and 5 above are kept and must stay
      // silent.
      if (c.kept != c.length) fixes.push_back(name.message + std::to_string(number));
      ++number;
    }
  }
  ASSERT_EQ(run_.Run({"-F"}), 0);
  EXPECT_EQ(run_.ReportLines(), Framed(fixes));
  // number now stands one past the last trader used, and expected starts at index 0 where the
  // traders start at 1.
  for (int n = 1; n < number; ++n) {
    EXPECT_EQ(Get(n).bytes, expected[n - 1].bytes) << "Vashtari " << n;
  }
}

TEST_F(RepairVashtariTest, FaultsOfOneTraderComeInTableOrderAndASecondRunFindsNone) {
  VashtariRecord v = SoundVashtari(9);
  v.Text(VashtariRecord::Name)[0] = 26;
  // 126 is the lowest code that counts as garbage. At position 1 it leaves nothing of the ship
  // name, so the length goes from 12 to 0.
  v.Text(VashtariRecord::Ship_Name)[1] = 126;
  v.Set(VashtariRecord::Location, -1);
  v.Set(VashtariRecord::Fighters, -1);
  v.Set(VashtariRecord::Shields, -1);
  v.Set(VashtariRecord::Corbomite_Level, -1);
  v.Set(VashtariRecord::Destination, -1);
  Put(33, v);
  ASSERT_EQ(run_.Run({"-F"}), 0);
  EXPECT_EQ(run_.ReportLines(), Framed({
                                    "Vashtari name cleaned for Vashtari#33",
                                    "Vashtari ship name cleaned for Vashtari#33",
                                    "Invalid Vashtari location cleared for Vashtari #33",
                                    "Invalid Vashtari fighters cleared for Vashtari #33",
                                    "Invalid Vashtari shields cleared for Vashtari #33",
                                    "Invalid Vashtari corbomite level cleared for Vashtari #33",
                                    "Invalid Vashtari destination cleared for Vashtari #33",
                                }));
  const Bytes after_first = dir_.ReadFile(kVashtariFile.name);

  // Shows that what the pass writes satisfies its own checks: a length of 25 or 0 and zeroed
  // fields give no new line and no changed byte.
  ToolRun second(dir_);
  ASSERT_EQ(second.Run({"-F"}), 0);
  EXPECT_EQ(second.ReportLines(), Framed({}));
  EXPECT_EQ(dir_.ReadFile(kVashtariFile.name), after_first);
}

TEST_F(RepairVashtariTest, ClearedWordsAreZeroedInEveryTraderWithoutALine) {
  for (int number = 1; number <= kLastVashtari; ++number) {
    Put(number, SoundVashtari(static_cast<std::uint8_t>(number)));
  }
  ASSERT_EQ(run_.Run({"-F"}), 0);
  EXPECT_EQ(run_.ReportLines(), Framed({}));
  for (int number = 1; number <= kLastVashtari; ++number) {
    EXPECT_EQ(Get(number).bytes, Cleared(SoundVashtari(static_cast<std::uint8_t>(number))).bytes)
        << "Vashtari " << number;
  }
}

TEST_F(RepairVashtariTest, RecordZeroAndRecordsPastTheLastTraderAreLeftAsTheyAre) {
  // Records 0 to 44, of which only 1 to 40 are traders; 41 and 44 are the first and the last of
  // the surplus.
  dir_.WriteBlankFile(kVashtariFile, 45);
  const VashtariRecord untouched = SoundVashtari(77);  // its cleared words are not 0
  for (int index : {0, 41, 44}) Put(index, untouched);
  const Bytes before = dir_.ReadFile(kVashtariFile.name);
  ASSERT_EQ(run_.Run({"-F"}), 0);
  const Bytes after = dir_.ReadFile(kVashtariFile.name);
  // Must stop the test on a mismatch: std::equal below takes no end for `after` and would read
  // past it if the file had shrunk.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 70, after.begin()));
  // Record 41 starts at 41 * 70 = 2870, the size of a file without surplus records.
  EXPECT_TRUE(std::equal(before.begin() + 41 * 70, before.end(), after.begin() + 41 * 70));
}

TEST_F(RepairVashtariTest, AFileOfFortyRecordsEndsWith100AtTraderFortyAfterWritingTheOthers) {
  // Records 0 to 39, so the read of trader 40 is the one that fails.
  dir_.WriteBlankFile(kVashtariFile, 40);
  VashtariRecord record_zero = SoundVashtari(5);
  record_zero.Set(VashtariRecord::Location, -7);  // not a trader: never mended
  Put(0, record_zero);
  VashtariRecord damaged = SoundVashtari(1);
  damaged.Set(VashtariRecord::Shields, 2001);
  Put(1, damaged);
  // The last trader present; its mending shows that work done just before the failed read is not
  // lost.
  Put(39, damaged);

  EXPECT_EQ(run_.Run({"-F"}), 100);
  // Banner and fixes only, since the pass stops before its closing lines.
  std::vector<std::string> expected = kBanner;
  expected.push_back("Invalid Vashtari shields cleared for Vashtari #1");
  expected.push_back("Invalid Vashtari shields cleared for Vashtari #39");
  EXPECT_EQ(run_.ReportLines(), expected);
  // Stops the test here if there are no error lines, because the next check indexes the first one.
  ASSERT_FALSE(run_.console().error_lines().empty());
  EXPECT_EQ(run_.console().error_lines()[0], "KVMedic has ended in error, the errorcode is 100");

  EXPECT_EQ(dir_.SizeOf(kVashtariFile.name), 2800u);
  // The mended traders are put in place, once, after the read that fails.
  EXPECT_EQ(testing::TimesPutInPlace(run_.files(), kVashtariFile), 1);
  EXPECT_EQ(Get(0).bytes, record_zero.bytes);
  VashtariRecord mended = Cleared(damaged);
  mended.Set(VashtariRecord::Shields, 0);
  EXPECT_EQ(Get(1).bytes, mended.bytes);
  EXPECT_EQ(Get(39).bytes, mended.bytes);
}

}  // namespace
}  // namespace kv
