/*
 * Runs the whole tool with -L against a game directory made for the test and checks the Xenos pass
 * through the report, the exit code and the bytes of the file. Sound aliens are built from a seed,
 * one field is damaged, and after the run the record must equal the same seed's alien with just
 * that field replaced. The alien's number links a case to its report line, so the order of the
 * cases is also the expected order of the lines. Further tests cover a missing file, a file that
 * is too long and one that is too short.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "database/real48.h"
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

const std::vector<std::string> kBanner = {kSeparator,
                                          "Xenos regeneration and repair in progress"};
const std::vector<std::string> kClosing = {"Xenos repairs complete", kSeparator};

// The report of a pass that ran to its end: two banner lines, the fixes in order, two closing
// lines. A pass cut short is compared with kBanner and its fixes alone.
std::vector<std::string> Framed(const std::vector<std::string>& fixes) {
  std::vector<std::string> lines = kBanner;
  lines.insert(lines.end(), fixes.begin(), fixes.end());
  lines.insert(lines.end(), kClosing.begin(), kClosing.end());
  return lines;
}

// The smallest whole amount past the limit of five million, to show that the limit is exact. The
// first byte is the exponent, biased by 129: 0x97 is 151, so the scale is 2^22 = 4194304.
constexpr Real48 kFiveMillionAndOne{{0x97, 0x00, 0x00, 0x82, 0x96, 0x18}};
constexpr Real48 kMinusOne{{0x81, 0x00, 0x00, 0x00, 0x00, 0x80}};
// Exponent 0 with the sign bit, the top bit of the last byte, set. The pass must replace it,
// although its amount is nothing.
constexpr Real48 kMinusZero{{0x00, 0x00, 0x00, 0x00, 0x00, 0x80}};
// An exponent of 0 makes the number zero whatever the other bytes hold. With the sign bit clear it
// counts as valid and must keep its odd bytes.
constexpr Real48 kZeroWithFraction{{0x00, 0x12, 0x34, 0x56, 0x78, 0x12}};
// 0x8A is 138, giving 2^9 = 512; 0x7A in the last byte adds the fraction 122 / 128 = 0.953125, and
// 512 * 1.953125 = 1000.
constexpr Real48 kOneThousand{{0x8A, 0x00, 0x00, 0x00, 0x00, 0x7A}};

// A sound alien whose every byte that no field names holds a pattern, so that
// a byte the pass should leave alone shows when it moves.
XenosRecord SoundAlien(std::uint8_t seed) {
  XenosRecord a;
  // Values stay within 20 to 119, below the garbage codes above 125. Seed 1 gives 21, 28, 35 and
  // so on, wrapping once seed + 7 * i reaches 100.
  for (std::size_t i = 0; i < a.bytes.size(); ++i) {
    a.bytes[i] = static_cast<std::uint8_t>((seed + 7 * i) % 100 + 20);
  }
  a.Text(XenosRecord::Name)[0] = 9;
  a.Text(XenosRecord::Ship_Name)[0] = 14;
  // Set after the pattern because two pattern bytes make a word of at least 5140, outside the
  // limits of fields such as Location, Ship_Type and Holds.
  a.Set(XenosRecord::Location, 444);
  a.Set(XenosRecord::Ship_Type, 3);
  a.Set(XenosRecord::Ship_Manufacturer, 12);
  a.Set(XenosRecord::Shields, 500);
  a.Set(XenosRecord::Fighters, 2500);
  a.Set(XenosRecord::Holds, 60);
  a.Set(XenosRecord::Corbomite_Level, 10);
  a.Set(XenosRecord::Experience, 150);
  a.Set(XenosRecord::Alignment, -300);
  a.Set(XenosRecord::Credits, kOneThousand);
  return a;
}

class RepairXenosTest : public ::testing::Test {
 protected:
  // run_ is built from dir_, so dir_ has to be declared, and thereby constructed, before it.
  RepairXenosTest() : run_(dir_) { dir_.WriteBlankGame(); }

  void Put(int number, const XenosRecord& a) { dir_.Write(kXenosFile, number, a); }
  XenosRecord Get(int number) { return dir_.Read<XenosRecord>(kXenosFile, number); }

  GameDir dir_;
  ToolRun run_;
};

TEST_F(RepairXenosTest, CreatesAMissingFileOfBlankRecordsWithoutALine) {
  dir_.Remove(kXenosFile.name);
  ASSERT_EQ(run_.Run({"-L"}), 0);
  EXPECT_EQ(run_.ReportLines(), Framed({}));
  // 51 records of 76 bytes: record 0 and aliens 1 to 50. The blank aliens give no line because
  // zero is sound in the checked fields.
  EXPECT_EQ(dir_.ReadFile(kXenosFile.name), Bytes(3876, 0));
  EXPECT_FALSE(dir_.Exists("XENOS.NEW"));
}

// `written` is a column of its own because the replacement differs by field: 1 for manufacturer
// and ship type, 20 for holds, 200 for alignment and experience, 0 for the rest. The messages say
// "cleared" in each of these cases. Alignment alone accepts negative values, so -1 is sound there
// and damage elsewhere.
TEST_F(RepairXenosTest, LimitsAreValidAndOnePastThemIsReplaced) {
  struct Case {
    Int16Field field;
    std::int16_t value;
    std::int16_t written;
    const char* message;  // nullptr: the value is sound
  };
  const char* const kLocation = "Invalid Alien location cleared for Alien#";
  const char* const kMaker = "Invalid Alien ship Manufacturer cleared for Alien#";
  const char* const kType = "Invalid Alien shiptype cleared for Alien#";
  const char* const kFighters = "Invalid Alien fighters cleared for Alien#";
  const char* const kShields = "Invalid Alien shields cleared for Alien#";
  const char* const kCorbomite = "Invalid Alien corbomite level cleared for Alien#";
  const char* const kHolds = "Invalid Alien hold amount cleared for Alien#";
  const char* const kAlignment = "Invalid Alien alignment cleared for Alien#";
  const char* const kExperience = "Invalid Alien experience cleared for Alien#";
  const Case cases[] = {
      {XenosRecord::Location, 0, 0, nullptr},
      {XenosRecord::Location, 1000, 1000, nullptr},
      {XenosRecord::Location, 1001, 0, kLocation},
      {XenosRecord::Location, -1, 0, kLocation},
      {XenosRecord::Ship_Manufacturer, 0, 0, nullptr},
      {XenosRecord::Ship_Manufacturer, 26, 26, nullptr},
      {XenosRecord::Ship_Manufacturer, 27, 1, kMaker},
      {XenosRecord::Ship_Manufacturer, -1, 1, kMaker},
      {XenosRecord::Ship_Type, 0, 0, nullptr},
      {XenosRecord::Ship_Type, 15, 15, nullptr},
      {XenosRecord::Ship_Type, 16, 1, kType},
      {XenosRecord::Ship_Type, -1, 1, kType},
      {XenosRecord::Fighters, 30000, 30000, nullptr},
      {XenosRecord::Fighters, 30001, 0, kFighters},
      {XenosRecord::Fighters, -1, 0, kFighters},
      {XenosRecord::Shields, 2000, 2000, nullptr},
      {XenosRecord::Shields, 2001, 0, kShields},
      {XenosRecord::Shields, -1, 0, kShields},
      {XenosRecord::Corbomite_Level, 1000, 1000, nullptr},
      {XenosRecord::Corbomite_Level, 1001, 0, kCorbomite},
      {XenosRecord::Corbomite_Level, -32768, 0, kCorbomite},
      {XenosRecord::Holds, 0, 0, nullptr},
      {XenosRecord::Holds, 250, 250, nullptr},
      {XenosRecord::Holds, 251, 20, kHolds},
      {XenosRecord::Holds, -1, 20, kHolds},
      {XenosRecord::Alignment, -32000, -32000, nullptr},
      {XenosRecord::Alignment, 32000, 32000, nullptr},
      {XenosRecord::Alignment, -1, -1, nullptr},
      {XenosRecord::Alignment, -32001, 200, kAlignment},
      {XenosRecord::Alignment, 32001, 200, kAlignment},
      {XenosRecord::Experience, 0, 0, nullptr},
      {XenosRecord::Experience, 32000, 32000, nullptr},
      {XenosRecord::Experience, 32001, 200, kExperience},
      {XenosRecord::Experience, -1, 200, kExperience},
  };
  // Each case takes the alien with its own number. Cases beyond the last alien would land in
  // records the pass does not mend, so the table must not outgrow the aliens.
  ASSERT_LE(std::size(cases), static_cast<std::size_t>(kLastAlien));
  std::vector<std::string> fixes;
  int number = 1;
  for (const Case& c : cases) {
    XenosRecord a = SoundAlien(static_cast<std::uint8_t>(number));
    a.Set(c.field, c.value);
    Put(number, a);
    // The message already ends in "#", so the number follows directly: the third case, Location
    // 1001, gives "Invalid Alien location cleared for Alien#3".
    if (c.message != nullptr) fixes.push_back(c.message + std::to_string(number));
    ++number;
  }
  ASSERT_EQ(run_.Run({"-L"}), 0);
  EXPECT_EQ(run_.ReportLines(), Framed(fixes));
  number = 1;
  for (const Case& c : cases) {
    XenosRecord expected = SoundAlien(static_cast<std::uint8_t>(number));
    // The only field allowed to differ from the seed's alien. This pass has no words that it
    // zeroes silently, so sound cases must come back byte for byte.
    expected.Set(c.field, c.written);
    EXPECT_EQ(Get(number).bytes, expected.bytes) << "alien " << number;
    ++number;
  }
}

// The first four amounts are kept with their exact bytes and the last four replaced, so the lines
// name aliens 5 to 8. Both limits, zero and five million, are themselves valid.
TEST_F(RepairXenosTest, CreditsAreKeptBetweenZeroAndFiveMillionElseSetTo5000) {
  struct Case {
    Real48 credits;
    bool replaced;
  };
  const Case cases[] = {
      {kReal48Zero, false},         {kReal48FiveMillion, false}, {kZeroWithFraction, false},
      {kOneThousand, false},        {kFiveMillionAndOne, true},  {kMinusOne, true},
      {kMinusZero, true},           {kReal48OneBillion, true},
  };
  std::vector<std::string> fixes;
  int number = 1;
  for (const Case& c : cases) {
    XenosRecord a = SoundAlien(static_cast<std::uint8_t>(number));
    a.Set(XenosRecord::Credits, c.credits);
    Put(number, a);
    if (c.replaced) {
      fixes.push_back("Invalid Alien credits amount cleared for Alien#" + std::to_string(number));
    }
    ++number;
  }
  ASSERT_EQ(run_.Run({"-L"}), 0);
  EXPECT_EQ(run_.ReportLines(), Framed(fixes));
  number = 1;
  for (const Case& c : cases) {
    XenosRecord expected = SoundAlien(static_cast<std::uint8_t>(number));
    // A kept amount is compared by its bytes and not by its value, so rewriting kZeroWithFraction
    // as a plain zero would fail.
    expected.Set(XenosRecord::Credits, c.replaced ? kReal48FiveThousand : c.credits);
    EXPECT_EQ(Get(number).bytes, expected.bytes) << "alien " << number;
    ++number;
  }
}

// The kept length is the smallest of the stored length, 25 and garbage_at - 1: length 255 with
// garbage at 3 keeps 2. Garbage behind the length does not count, so length 4 with garbage at 5
// stays sound, as does an empty name with garbage at 1.
TEST_F(RepairXenosTest, NamesAreCutToTheirCleanLeadingPartOfAtMost25) {
  struct Case {
    TextField field;
    std::uint8_t length;
    std::size_t garbage_at;  // 1-based position of a code above 125; 0 for none
    std::uint8_t kept;       // the length written back
    const char* message;     // nullptr: the name is sound
  };
  const char* const kName = "Alien name cleaned for Alien#";
  const char* const kShip = "Alien ship name cleaned for Alien#";
  const Case cases[] = {
      {XenosRecord::Ship_Name, 200, 0, 25, kShip}, {XenosRecord::Ship_Name, 10, 3, 2, kShip},
      {XenosRecord::Ship_Name, 25, 0, 25, nullptr}, {XenosRecord::Ship_Name, 26, 0, 25, kShip},
      {XenosRecord::Name, 25, 1, 0, kName},        {XenosRecord::Name, 255, 3, 2, kName},
      {XenosRecord::Name, 0, 1, 0, nullptr},       {XenosRecord::Name, 4, 5, 4, nullptr},
  };
  std::vector<std::string> fixes;
  std::vector<XenosRecord> expected;
  int number = 1;
  for (const Case& c : cases) {
    XenosRecord a = SoundAlien(static_cast<std::uint8_t>(number));
    auto text = a.Text(c.field);
    text[0] = c.length;
    // 126 is the lowest code above 125, which tests the limit itself.
    if (c.garbage_at != 0) text[c.garbage_at] = 126;
    // Must come before the length is changed below: the file gets the damaged record, and the same
    // object then becomes the expected one, garbage included.
    Put(number, a);
    text[0] = c.kept;  // the characters stay where they are
    expected.push_back(a);
    if (c.message != nullptr) fixes.push_back(c.message + std::to_string(number));
    ++number;
  }
  ASSERT_EQ(run_.Run({"-L"}), 0);
  EXPECT_EQ(run_.ReportLines(), Framed(fixes));
  for (int n = 1; n < number; ++n) {
    EXPECT_EQ(Get(n).bytes, expected[n - 1].bytes) << "alien " << n;
  }
}

TEST_F(RepairXenosTest, FaultsOfOneAlienComeInTableOrderAndASecondRunFindsNone) {
  XenosRecord a = SoundAlien(3);
  // Twelve faults in the last alien, 50, one for each check. The expected lines follow the order
  // of the pass's checks, both names first and experience last, whatever order the fields are
  // damaged in here.
  a.Text(XenosRecord::Name)[0] = 40;
  a.Text(XenosRecord::Ship_Name)[2] = 250;
  a.Set(XenosRecord::Location, 1001);
  a.Set(XenosRecord::Ship_Manufacturer, 27);
  a.Set(XenosRecord::Ship_Type, 16);
  a.Set(XenosRecord::Fighters, -2);
  a.Set(XenosRecord::Shields, -2);
  a.Set(XenosRecord::Corbomite_Level, -2);
  a.Set(XenosRecord::Holds, 251);
  a.Set(XenosRecord::Credits, kMinusOne);
  a.Set(XenosRecord::Alignment, -32001);
  a.Set(XenosRecord::Experience, -1);
  Put(50, a);
  ASSERT_EQ(run_.Run({"-L"}), 0);
  EXPECT_EQ(run_.ReportLines(), Framed({
                                    "Alien name cleaned for Alien#50",
                                    "Alien ship name cleaned for Alien#50",
                                    "Invalid Alien location cleared for Alien#50",
                                    "Invalid Alien ship Manufacturer cleared for Alien#50",
                                    "Invalid Alien shiptype cleared for Alien#50",
                                    "Invalid Alien fighters cleared for Alien#50",
                                    "Invalid Alien shields cleared for Alien#50",
                                    "Invalid Alien corbomite level cleared for Alien#50",
                                    "Invalid Alien hold amount cleared for Alien#50",
                                    "Invalid Alien credits amount cleared for Alien#50",
                                    "Invalid Alien alignment cleared for Alien#50",
                                    "Invalid Alien experience cleared for Alien#50",
                                }));
  const Bytes after_first = dir_.ReadFile(kXenosFile.name);

  // Shows that the replacements 1, 20, 200 and 5000 lie within the limits the pass itself applies,
  // so mending settles after one run.
  ToolRun second(dir_);
  ASSERT_EQ(second.Run({"-L"}), 0);
  EXPECT_EQ(second.ReportLines(), Framed({}));
  EXPECT_EQ(dir_.ReadFile(kXenosFile.name), after_first);
}

TEST_F(RepairXenosTest, RecordZeroAndRecordsPastTheLastAlienAreLeftAsTheyAre) {
  // Records 0 to 52, where only 1 to 50 are aliens; 51 and 52 are surplus.
  dir_.WriteBlankFile(kXenosFile, 53);
  XenosRecord untouched = SoundAlien(77);
  untouched.Set(XenosRecord::Holds, -1);  // would be mended in a trader
  for (int index : {0, 51, 52}) Put(index, untouched);
  const Bytes before = dir_.ReadFile(kXenosFile.name);
  ASSERT_EQ(run_.Run({"-L"}), 0);
  EXPECT_EQ(run_.ReportLines(), Framed({}));
  EXPECT_EQ(dir_.ReadFile(kXenosFile.name), before);
  // With nothing to mend the file is not written back at all, which equal bytes alone would not
  // show.
  EXPECT_EQ(testing::TimesPutInPlace(run_.files(), kXenosFile), 0);
}

TEST_F(RepairXenosTest, AShortFileEndsWith100AtTheFirstMissingAlien) {
  // Records 0 to 19, so alien 20 is the first that cannot be read, and alien 19, damaged below, is
  // the last one handled before that.
  dir_.WriteBlankFile(kXenosFile, 20);
  XenosRecord damaged = SoundAlien(1);
  damaged.Set(XenosRecord::Holds, 300);
  Put(19, damaged);
  EXPECT_EQ(run_.Run({"-L"}), 100);
  std::vector<std::string> expected = kBanner;
  expected.push_back("Invalid Alien hold amount cleared for Alien#19");
  EXPECT_EQ(run_.ReportLines(), expected);
  // The fix to alien 19 must still reach the disk, in a single replacement of the file, although
  // the run ends in error.
  EXPECT_EQ(testing::TimesPutInPlace(run_.files(), kXenosFile), 1);
  // The planted record turned into the expected one: 300 is above the limit of 250, so the pass
  // writes 20.
  damaged.Set(XenosRecord::Holds, 20);
  EXPECT_EQ(Get(19).bytes, damaged.bytes);
  // The file keeps its 20 records; the missing aliens are not added.
  EXPECT_EQ(dir_.SizeOf(kXenosFile.name), 20u * 76);
}

}  // namespace
}  // namespace kv
