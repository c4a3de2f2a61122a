/*
 * Runs the tool with -N on a game whose planets are all sound except for the damage a test puts
 * in, then checks the report and the planet records. Since every planet starts sound, each report
 * line must come from that damage. Most tests build the damaged record, write it, then mend their
 * own copy by hand and compare it with the file byte for byte.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "database/planet_record.h"
#include "database/real48.h"
#include "output/separator.h"
#include "support/game_dir.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::GameDir;
using testing::ToolRun;

const std::vector<std::string> kBanner = {
    kSeparator,
    "Planet reconstruction in process.  Invalid pointers will be dropped",
    "Limit restrictions will reset overflows to zero.  Invalid",
    "construction will be reset.  Ozone levels will be repaired. :)",
};
const std::vector<std::string> kClosing = {"End of Planet repair", kSeparator};

// Planets follow the ports and count from 1, so planet 1 is the record right after the last port.
int IndexOf(int planet) { return kLastPortIndex + planet; }

// The limits of the numeric fields; every one is cleared to 0.
struct Limit {
  Int16Field field;
  std::int16_t low;
  std::int16_t high;
  const char* message;
};

// The rows stand in the order in which the pass reports faults. Treasury_Credits is not among them
// because it is a Real48, not a 16-bit number; its line comes between Planet_Shields and
// Construction_Days.
const Limit kLimits[] = {
    {PlanetRecord::Planet_Class, 0, 6, "Cleared invalid planet class for planet #"},
    {PlanetRecord::Location, 0, 1000, "Cleared invalid planet location for planet #"},
    {PlanetRecord::Ore_Amount, 0, 10000, "Cleared invalid Ore Amount on planet #"},
    {PlanetRecord::Org_Amount, 0, 10000, "Cleared invalid Org Amount on planet #"},
    {PlanetRecord::Equ_Amount, 0, 10000, "Cleared invalid Equ Amount on planet #"},
    {PlanetRecord::Fighters, 0, 32000, "Cleared invalid number of Fighters on planet #"},
    {PlanetRecord::Ore_Colonists, 0, 2000, "Cleared invalid Ore Colonists on planet #"},
    {PlanetRecord::Org_Colonists, 0, 2000, "Cleared invalid Org Colonists on planet #"},
    {PlanetRecord::Equ_Colonists, 0, 2000, "Cleared invalid Equ Colonists on planet #"},
    {PlanetRecord::Citadel_Level, 0, 6, "Cleared invalid Citadel level on planet #"},
    {PlanetRecord::Military_Level, 0, 100, "Cleared invalid Military level on planet #"},
    {PlanetRecord::Quasar_Atmos_Level, 0, 100, "Cleared invalid Quasar Atmos level on planet #"},
    {PlanetRecord::Quasar_Sector_Level, 0, 100, "Cleared invalid Quasar Sector level on planet #"},
    {PlanetRecord::Planet_Shields, 0, 1500, "Cleared invalid Planet Shields level on planet #"},
    {PlanetRecord::Construction_Days, 0, 30, "Cleared invalid Construction Days lvl on planet #"},
};

const Real48 kFiveBillionAndABit{{0xA1, 0x01, 0x00, 0xF9, 0x02, 0x15}};
// In a Real48 the first byte is the exponent, and an exponent of 0 means zero whatever the other
// bytes hold. This value has the sign bit set as well, and the pass clears it; the next one has
// only fraction bits, and is kept.
const Real48 kNegativeZero{{0x00, 0x00, 0x00, 0x00, 0x00, 0x80}};
const Real48 kZeroWithFraction{{0x00, 0x12, 0x34, 0x56, 0x78, 0x12}};
const Real48 kMinusOneBillion{{0x9E, 0x00, 0x00, 0x28, 0x6B, 0xEE}};

// A sound planet whose unchecked bytes (the day, the two unnamed words and the
// name filler) all hold values that a careless pass would disturb.
PlanetRecord SoundPlanet() {
  PlanetRecord planet;
  for (std::size_t i = 0; i < planet.bytes.size(); ++i) {
    // All bytes start at 0x80 or above, and so above 125, the highest value allowed in a name. A
    // pass that read past a name's length would find a bad character at once.
    planet.bytes[i] = static_cast<std::uint8_t>(0x80 + i);
  }
  const std::string name = "Gaia";
  auto text = planet.Text(PlanetRecord::Planet_Name);
  text[0] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), text.begin() + 1);
  planet.Text(PlanetRecord::Creator_Name)[0] = 0;
  // Half the upper limit is always in range, as every lower limit is 0. This has to follow the
  // pattern fill, which leaves negative numbers in these fields.
  for (const Limit& limit : kLimits) planet.Set(limit.field, limit.high / 2);
  planet.Set(PlanetRecord::Treasury_Credits, kReal48FiveThousand);
  return planet;
}

class RepairPlanetsTest : public ::testing::Test {
 protected:
  RepairPlanetsTest() {
    dir_.WriteBlankGame();
    for (int planet = 1; planet <= kPlanetCount; ++planet) WritePlanet(planet, SoundPlanet());
  }

  void WritePlanet(int planet, const PlanetRecord& record) {
    dir_.Write(kMainFile, IndexOf(planet), record);
  }
  PlanetRecord ReadPlanet(int planet) {
    return dir_.Read<PlanetRecord>(kMainFile, IndexOf(planet));
  }

  // Runs -N and expects exit code 0 and the banner, `fixes` and the closing.
  void RunExpecting(const std::vector<std::string>& fixes) {
    // Each call makes a new run on the shared directory, so the planets must be written before it.
    ToolRun run(dir_);
    ASSERT_EQ(run.Run({"-N"}), 0);
    std::vector<std::string> expected = kBanner;
    expected.insert(expected.end(), fixes.begin(), fixes.end());
    expected.insert(expected.end(), kClosing.begin(), kClosing.end());
    EXPECT_EQ(run.ReportLines(), expected);
  }

  GameDir dir_;
};

TEST_F(RepairPlanetsTest, EachLimitIsValidAndOnePastItIsCleared) {
  // Per limit, four planets: at each limit (kept), one below and one above (cleared).
  std::vector<std::string> fixes;
  std::vector<PlanetRecord> expected;
  int planet = 1;
  for (const Limit& limit : kLimits) {
    // For Planet_Class the four values are 0, 6, -1 and 7, on planets 1 to 4; the last two are
    // cleared. The casts are needed because the sums are of type int, which braces won't narrow to
    // 16 bits.
    const std::int16_t values[] = {limit.low, limit.high, static_cast<std::int16_t>(limit.low - 1),
                                   static_cast<std::int16_t>(limit.high + 1)};
    for (std::int16_t value : values) {
      PlanetRecord record = SoundPlanet();
      record.Set(limit.field, value);
      WritePlanet(planet, record);
      const bool valid = value >= limit.low && value <= limit.high;
      if (!valid) {
        // The damaged record is already in the file, so the copy can now be turned into the
        // expected result: only the faulty field becomes 0. Fifteen limits use planets 1 to 60 and
        // give 30 report lines.
        record.Set(limit.field, 0);
        fixes.push_back(limit.message + std::to_string(planet));
      }
      expected.push_back(record);
      ++planet;
    }
  }
  RunExpecting(fixes);
  for (int p = 1; p < planet; ++p) {
    EXPECT_EQ(ReadPlanet(p).bytes, expected[static_cast<std::size_t>(p - 1)].bytes) << p;
  }
}

// Read as unsigned, FF FF would be 65535 and also out of range, so the result alone doesn't tell
// the two apart; the planet is cleared either way.
TEST_F(RepairPlanetsTest, StoredFfFfReadsAsMinusOneAndIsCleared) {
  PlanetRecord record = SoundPlanet();
  record.bytes[PlanetRecord::Location.offset] = 0xFF;
  record.bytes[PlanetRecord::Location.offset + 1] = 0xFF;
  WritePlanet(150, record);
  RunExpecting({"Cleared invalid planet location for planet #150"});
  EXPECT_EQ(ReadPlanet(150).Get(PlanetRecord::Location), 0);
}

TEST_F(RepairPlanetsTest, SeveralFaultsOfOnePlanetAreReportedInTableOrder) {
  PlanetRecord record = SoundPlanet();
  // The faults are set in a mixed order on purpose of the check below: names come first in the
  // report, then the fields in table order, however they were stored.
  record.Set(PlanetRecord::Construction_Days, 31);
  record.Set(PlanetRecord::Treasury_Credits, kMinusOneBillion);
  record.Set(PlanetRecord::Citadel_Level, 9);
  record.Set(PlanetRecord::Fighters, -5);
  record.Set(PlanetRecord::Ore_Colonists, 2001);
  record.Text(PlanetRecord::Creator_Name)[0] = 41;
  // The bad byte is the first character, so nothing before it can be kept and the name's length
  // becomes 0.
  record.Text(PlanetRecord::Planet_Name)[1] = 126;
  WritePlanet(17, record);
  RunExpecting({
      "Planet name cleaned for planet#17",
      "Creator name cleaned for planet#17",
      "Cleared invalid number of Fighters on planet #17",
      "Cleared invalid Ore Colonists on planet #17",
      "Cleared invalid Citadel level on planet #17",
      "Cleared invalid Treasury Credits level on planet #17",
      "Cleared invalid Construction Days lvl on planet #17",
  });
  PlanetRecord mended = ReadPlanet(17);
  EXPECT_EQ(mended.Text(PlanetRecord::Planet_Name)[0], 0);
  EXPECT_EQ(mended.Get(PlanetRecord::Treasury_Credits), kReal48Zero);
  EXPECT_EQ(mended.Get(PlanetRecord::Fighters), 0);
}

TEST_F(RepairPlanetsTest, TreasuryIsClearedBelowZeroAndAboveFiveBillionOnly) {
  struct Case {
    Real48 read;
    bool cleared;
  };
  // Exactly five billion is still valid, and the next row up the scale is not. Negative zero is
  // cleared although its value equals zero, while a zero with stray fraction bits is left as it
  // was read.
  const Case cases[] = {
      {kReal48FiveBillion, false}, {kZeroWithFraction, false}, {kReal48Zero, false},
      {kFiveBillionAndABit, true}, {kNegativeZero, true},      {kMinusOneBillion, true},
  };
  std::vector<std::string> fixes;
  int planet = 1;
  for (const Case& c : cases) {
    PlanetRecord record = SoundPlanet();
    record.Set(PlanetRecord::Treasury_Credits, c.read);
    WritePlanet(planet, record);
    if (c.cleared) {
      fixes.push_back("Cleared invalid Treasury Credits level on planet #" + std::to_string(planet));
    }
    ++planet;
  }
  RunExpecting(fixes);
  planet = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(ReadPlanet(planet).Get(PlanetRecord::Treasury_Credits),
              c.cleared ? kReal48Zero : c.read)
        << planet;
    ++planet;
  }
}

TEST_F(RepairPlanetsTest, DamagedNamesAreCutKeepingTheirFiller) {
  struct Case {
    TextField field;
    std::uint8_t length;
    std::size_t bad_at;  // position of a byte above 125 among 41 clean ones; 0 for none
    std::uint8_t kept;
    const char* message;  // nullptr: sound
  };
  // The 40-character limit and the search for a bad byte work together: length 10 with a bad byte
  // at 5 keeps 4, and length 200 with clean text keeps 40. With length 4 the same bad byte is
  // outside the name, so nothing is reported.
  const Case cases[] = {
      {PlanetRecord::Planet_Name, 5, 1, 0, "Planet name cleaned for planet#"},
      {PlanetRecord::Planet_Name, 0, 0, 0, nullptr},
      {PlanetRecord::Planet_Name, 40, 0, 40, nullptr},
      {PlanetRecord::Planet_Name, 41, 0, 40, "Planet name cleaned for planet#"},
      {PlanetRecord::Creator_Name, 10, 5, 4, "Creator name cleaned for planet#"},
      {PlanetRecord::Creator_Name, 200, 0, 40, "Creator name cleaned for planet#"},
      {PlanetRecord::Creator_Name, 4, 5, 4, nullptr},  // the bad byte lies past the length
  };
  std::vector<std::string> fixes;
  std::vector<PlanetRecord> expected;
  int planet = 1;
  for (const Case& c : cases) {
    PlanetRecord record = SoundPlanet();
    auto text = record.Text(c.field);
    text[0] = c.length;
    for (std::size_t i = 1; i < text.size(); ++i) text[i] = 'a';
    if (c.bad_at != 0) text[c.bad_at] = 200;
    WritePlanet(planet, record);
    // text refers to the bytes inside record, so this changes record itself. It must come after
    // WritePlanet: the file gets the damaged length and the copy gets the expected one.
    text[0] = c.kept;
    expected.push_back(record);
    if (c.message != nullptr) fixes.push_back(c.message + std::to_string(planet));
    ++planet;
  }
  RunExpecting(fixes);
  for (int p = 1; p < planet; ++p) {
    EXPECT_EQ(ReadPlanet(p).bytes, expected[static_cast<std::size_t>(p - 1)].bytes) << p;
  }
}

TEST_F(RepairPlanetsTest, ASecondRunFindsNothingAndLeavesTheFileUntouched) {
  // Damage spread over the file, then two runs: the second must find nothing.
  PlanetRecord damaged = SoundPlanet();
  damaged.Set(PlanetRecord::Planet_Shields, -1500);
  damaged.Set(PlanetRecord::Treasury_Credits, kNegativeZero);
  // Length 255 breaks the 40-character limit and also draws the filler behind the name, all of it
  // above 125, into the text.
  damaged.Text(PlanetRecord::Planet_Name)[0] = 255;
  WritePlanet(1, damaged);
  // Planets 1 and 150 are the first and last of the table, so a loop that starts late or stops
  // early would miss one of them.
  WritePlanet(150, damaged);
  // This is the record just before planet 1. Comparing it at the end shows that the pass did not
  // reach back into the ports.
  const testing::Bytes port_before = dir_.ReadRecord(kMainFile, kLastPortIndex);
  RunExpecting({
      "Planet name cleaned for planet#1",
      "Cleared invalid Planet Shields level on planet #1",
      "Cleared invalid Treasury Credits level on planet #1",
      "Planet name cleaned for planet#150",
      "Cleared invalid Planet Shields level on planet #150",
      "Cleared invalid Treasury Credits level on planet #150",
  });
  const testing::Bytes after_first = dir_.ReadFile(kMainFile.name);

  // A separate run keeps its own report and file counts, so the checks below speak of the second
  // pass alone.
  ToolRun second(dir_);
  ASSERT_EQ(second.Run({"-N"}), 0);
  std::vector<std::string> frame = kBanner;
  frame.insert(frame.end(), kClosing.begin(), kClosing.end());
  EXPECT_EQ(second.ReportLines(), frame);
  EXPECT_EQ(dir_.ReadFile(kMainFile.name), after_first);
  // No record is written back: none changed.
  EXPECT_EQ(second.files().CountOf(testing::OpType::kWrite, kMainFile.name), 0);
  EXPECT_EQ(dir_.ReadRecord(kMainFile, kLastPortIndex), port_before);
  // The two damaged planets at the ends are left out; all those between them must still equal the
  // record the fixture wrote.
  for (int planet = 2; planet < kPlanetCount; ++planet) {
    ASSERT_EQ(ReadPlanet(planet).bytes, SoundPlanet().bytes) << planet;
  }
}

}  // namespace
}  // namespace kv
