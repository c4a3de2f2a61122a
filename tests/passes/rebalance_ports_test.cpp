/*
 * Runs the tool with -T on a blank game directory and checks both the report and the port records
 * left in the main file. A test writes its ports, runs the pass, then reads the same ports back
 * and compares them with values worked out by hand. Ports 1 to 4 are set from a fixed table, so
 * tests of the general rules start at port 5. The records must be written before the run, since
 * the pass works on the file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/calendar.h"
#include "database/game_files.h"
#include "database/port_record.h"
#include "output/separator.h"
#include "support/game_dir.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::GameDir;
using testing::ToolRun;

// The day number of the fixed clock's date, 7 March 2024.
constexpr DayNumber kToday = 13215;

const std::vector<std::string> kBanner = {
    kSeparator,
    "Port rebalance in process.  Ports will be 20 days old and all ranges",
    "will be reset to regular game tolerances.  Port Classes will be re-",
    "constructed as well.  Last_Robbed will be cleared.  Overrun name",
    "strings will be truncated to 40 characters.",
};
const std::vector<std::string> kClosing = {"Port re-balancing complete", kSeparator};

// Ports follow the sectors in the main file and count from 1, so port 1 is the record right after
// the last sector.
int IndexOf(int port) { return kLastSectorIndex + port; }

// Writes the length byte and the characters separately, so a test can store a length that
// disagrees with the text. Bytes after the given characters keep their old values; chars must fit
// in the field behind the length byte.
void SetText(PortRecord& port, TextField field, const std::vector<std::uint8_t>& chars,
             std::uint8_t length) {
  auto text = port.Text(field);
  text[0] = length;
  std::copy(chars.begin(), chars.end(), text.begin() + 1);
}

void SetAll(PortRecord& port, Int16ArrayField field, std::int16_t a, std::int16_t b,
            std::int16_t c) {
  port.Set(field[0], a);
  port.Set(field[1], b);
  port.Set(field[2], c);
}

// A port whose every byte holds a different value, so that any byte the pass
// should leave alone shows when it moves.
PortRecord PatternedPort(std::uint8_t seed) {
  PortRecord port;
  for (std::size_t i = 0; i < port.bytes.size(); ++i) {
    // The sum wraps at 256. A record has 126 bytes, fewer than 256, so no value comes twice.
    port.bytes[i] = static_cast<std::uint8_t>(seed + i);
  }
  return port;
}

class RebalancePortsTest : public ::testing::Test {
 protected:
  // run_ is built from dir_, so dir_ has to be declared first: members are constructed in the
  // order of their declaration. The blank game is written after both exist and before a test adds
  // its ports.
  RebalancePortsTest() : run_(dir_) { dir_.WriteBlankGame(); }

  void WritePort(int port, const PortRecord& record) {
    dir_.Write(kMainFile, IndexOf(port), record);
  }
  PortRecord ReadPort(int port) { return dir_.Read<PortRecord>(kMainFile, IndexOf(port)); }

  // Runs -T and expects exit code 0 and the banner, `fixes` and the closing.
  void RunExpecting(const std::vector<std::string>& fixes) {
    // A failed ASSERT_EQ leaves only this helper, so the report is not compared but the calling
    // test goes on to its own checks.
    ASSERT_EQ(run_.Run({"-T"}), 0);
    std::vector<std::string> expected = kBanner;
    expected.insert(expected.end(), fixes.begin(), fixes.end());
    expected.insert(expected.end(), kClosing.begin(), kClosing.end());
    EXPECT_EQ(run_.ReportLines(), expected);
  }

  GameDir dir_;
  ToolRun run_;
};

// The size of a percentage is held between 5 and 95 while its sign stays: -3 becomes -5 and 120
// becomes 95. Zero counts as positive and becomes 5. -32768 is in the table because its positive
// counterpart does not fit in 16 bits.
TEST_F(RebalancePortsTest, PercentagesAreForcedIntoTheirBandKeepingTheSign) {
  struct Case {
    std::int16_t read;
    std::int16_t written;
  };
  const Case cases[] = {{-100, -95}, {-95, -95}, {-3, -5}, {0, 5},      {3, 5},
                        {95, 95},    {120, 95},  {-5, -5}, {5, 5},      {-50, -50},
                        {50, 50},    {-32768, -95}, {32767, 95}};
  // Each case gets its own port from 5 up. The loop after the run restarts at 5 and walks the
  // cases in the same order, which is what pairs a result with its case.
  int port = 5;
  for (const Case& c : cases) {
    PortRecord record;
    SetAll(record, PortRecord::Product_Percent, c.read, c.read, c.read);
    WritePort(port++, record);
  }
  RunExpecting({});
  port = 5;
  for (const Case& c : cases) {
    PortRecord record = ReadPort(port++);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(record.Get(PortRecord::Product_Percent[i]), c.written)
          << "percent " << c.read << ", product " << i + 1;
    }
  }
}

TEST_F(RebalancePortsTest, ClassFollowsTheSignsOfTheBandedPercentages) {
  struct Case {
    std::int16_t percent[3];
    std::int16_t banded[3];
    std::int16_t port_class;
  };
  // The first eight rows cover every combination of three signs. The last two show that the class
  // comes from the banded values: 0, 0, 0 turns into 5, 5, 5 and so class 7, though none of the
  // stored numbers was positive.
  const Case cases[] = {
      {{-10, -10, -10}, {-10, -10, -10}, 8}, {{-10, -10, 10}, {-10, -10, 10}, 1},
      {{-10, 10, -10}, {-10, 10, -10}, 2},   {{-10, 10, 10}, {-10, 10, 10}, 6},
      {{10, -10, -10}, {10, -10, -10}, 3},   {{10, -10, 10}, {10, -10, 10}, 5},
      {{10, 10, -10}, {10, 10, -10}, 4},     {{10, 10, 10}, {10, 10, 10}, 7},
      {{0, 0, 0}, {5, 5, 5}, 7},             {{-1, 2, -96}, {-5, 5, -95}, 2},
  };
  int port = 5;
  for (const Case& c : cases) {
    PortRecord record;
    SetAll(record, PortRecord::Product_Percent, c.percent[0], c.percent[1], c.percent[2]);
    // 99 is not the class of any row, so a pass that left the old class in place would fail every
    // case.
    record.Set(PortRecord::Port_Class, 99);
    WritePort(port++, record);
  }
  RunExpecting({});
  port = 5;
  for (const Case& c : cases) {
    PortRecord record = ReadPort(port);
    EXPECT_EQ(record.Get(PortRecord::Port_Class), c.port_class) << "port " << port;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(record.Get(PortRecord::Product_Percent[i]), c.banded[i]) << "port " << port;
    }
    ++port;
  }
}

TEST_F(RebalancePortsTest, AmountsAndLevelsAreHeldToTheirLimits) {
  struct Case {
    Int16ArrayField field;
    std::int16_t read;
    std::int16_t written;
  };
  // The two fields differ at the bottom. An amount of 0 is valid and stays, while a negative
  // amount becomes 1, not 0; a level of 0 is already too low and becomes 1. At the top, 30001
  // falls to 30000 and 5001 to 5000.
  const Case cases[] = {
      {PortRecord::Product_Amount, 0, 0},        {PortRecord::Product_Amount, -1, 1},
      {PortRecord::Product_Amount, -32768, 1},   {PortRecord::Product_Amount, 30000, 30000},
      {PortRecord::Product_Amount, 30001, 30000}, {PortRecord::Product_Amount, 1234, 1234},
      {PortRecord::Product_Level, 0, 1},         {PortRecord::Product_Level, -7, 1},
      {PortRecord::Product_Level, 1, 1},         {PortRecord::Product_Level, 5000, 5000},
      {PortRecord::Product_Level, 5001, 5000},   {PortRecord::Product_Level, 32767, 5000},
  };
  int port = 5;
  for (const Case& c : cases) {
    PortRecord record;
    SetAll(record, c.field, c.read, c.read, c.read);
    WritePort(port++, record);
  }
  RunExpecting({});
  port = 5;
  for (const Case& c : cases) {
    PortRecord record = ReadPort(port++);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(record.Get(c.field[i]), c.written) << "read " << c.read << ", product " << i + 1;
    }
  }
}

TEST_F(RebalancePortsTest, OrdinaryPortIsRebuiltAndItsOtherBytesKept) {
  PortRecord before = PatternedPort(7);
  SetText(before, PortRecord::Port_Name, {'T', 'e', 'r', 'r', 'a'}, 5);
  SetText(before, PortRecord::Last_Docked_Name, {'Z', 'e', 'd'}, 3);
  // Amounts, levels and percentages are all within their limits, so the pass has no reason to
  // change them and they must come back as written.
  SetAll(before, PortRecord::Product_Amount, 100, 200, 300);
  SetAll(before, PortRecord::Product_Level, 10, 20, 30);
  SetAll(before, PortRecord::Product_Percent, 40, -60, 70);
  WritePort(400, before);
  RunExpecting({});

  // Starting from the stored record and changing just the fields the pass rebuilds makes the byte
  // comparison cover everything else, Aux_3 included. The signs +, -, + of 40, -60, 70 give class
  // 5, and the day is 13215 - 20 = 13195.
  PortRecord expected = before;
  expected.Set(PortRecord::Update_Day, kToday - 20);
  expected.Set(PortRecord::Port_Class, 5);
  expected.Set(PortRecord::Aux_1, 1);
  expected.Set(PortRecord::Aux_2, 1);
  expected.Set(PortRecord::Aux_4, 1);
  expected.Set(PortRecord::Last_Robbed, 0);
  EXPECT_EQ(ReadPort(400).bytes, expected.bytes);
  // The records on either side of the port table are not ports.
  EXPECT_EQ(dir_.ReadRecord(kMainFile, kLastSectorIndex), testing::Bytes(126, 0));
  EXPECT_EQ(dir_.ReadRecord(kMainFile, kLastPortIndex + 1), testing::Bytes(126, 0));
}

TEST_F(RebalancePortsTest, FixedPortsGetExactlyTheirTable) {
  struct Case {
    int port;
    std::string name;
    std::int16_t port_class;
  };
  const Case cases[] = {
      {1, "Sol", 0}, {2, "Alpha Centauri", 0}, {3, "Rylos", 0}, {4, "Stargate Alpha I", 9}};
  std::vector<PortRecord> before;
  for (const Case& c : cases) {
    PortRecord record = PatternedPort(static_cast<std::uint8_t>(40 * c.port));
    // Damaged names of every kind: neither is tested, neither is reported.
    SetText(record, PortRecord::Port_Name, {200, 'x'}, 2);
    SetText(record, PortRecord::Last_Docked_Name, {'a', 255, 'b'}, 77);
    // These values break the limits that hold for ordinary ports. Ports 1 to 3 must keep them as
    // they are, and port 4 has them replaced by its own table.
    SetAll(record, PortRecord::Product_Percent, -3, 0, 120);
    SetAll(record, PortRecord::Product_Amount, -1, 30001, 7);
    SetAll(record, PortRecord::Product_Level, 0, 5001, 7);
    record.Set(PortRecord::Last_Robbed, 1234);
    record.Set(PortRecord::Aux_3, 77);
    WritePort(c.port, record);
    before.push_back(record);
  }
  RunExpecting({});

  for (const Case& c : cases) {
    // The cases list ports 1 to 4 in order, so port - 1 is the index of the stored record.
    PortRecord expected = before[static_cast<std::size_t>(c.port - 1)];
    auto name = expected.Text(PortRecord::Port_Name);
    // Only the length and the characters of the new name are replaced. What lay behind them stays,
    // as do the damaged Last_Docked_Name and the Last_Robbed value of 1234.
    name[0] = static_cast<std::uint8_t>(c.name.size());
    std::copy(c.name.begin(), c.name.end(), name.begin() + 1);
    expected.Set(PortRecord::Port_Class, c.port_class);
    expected.Set(PortRecord::Update_Day, kToday - 20);
    // Ports 1 to 3 get 3 in Aux_3 and keep their product fields. Port 4 is the reverse: its
    // product fields are set and its Aux_3 stays 77.
    if (c.port <= 3) {
      expected.Set(PortRecord::Aux_3, 3);
    } else {
      SetAll(expected, PortRecord::Product_Amount, 3000, 3000, 3000);
      SetAll(expected, PortRecord::Product_Level, 300, 300, 300);
      SetAll(expected, PortRecord::Product_Percent, -80, -50, -35);
    }
    EXPECT_EQ(ReadPort(c.port).bytes, expected.bytes) << "port " << c.port;
  }
}

TEST_F(RebalancePortsTest, DamagedNamesAreCutAndReported) {
  struct Case {
    TextField field;
    std::vector<std::uint8_t> chars;
    std::uint8_t length;
    std::uint8_t kept;  // the length written back
  };
  const std::vector<std::uint8_t> clean41(41, 'q');
  // A name ends before its first byte above 125, and after 40 characters at the latest. With 'a',
  // 'b', 126, 'c' and length 4, the third byte is bad and 2 is kept; '}' is 125 and still passes.
  const Case cases[] = {
      {PortRecord::Port_Name, {200, 'a', 'b'}, 3, 0},
      {PortRecord::Port_Name, {'a', 'b', 126, 'c'}, 4, 2},
      {PortRecord::Port_Name, {'a', 'b', 'c', 130}, 3, 3},  // the bad byte lies past the length
      {PortRecord::Last_Docked_Name, clean41, 41, 40},
      {PortRecord::Last_Docked_Name, std::vector<std::uint8_t>(40, 'q'), 40, 40},
      {PortRecord::Last_Docked_Name, clean41, 255, 40},
      {PortRecord::Last_Docked_Name, {'}', '}'}, 2, 2},
      {PortRecord::Port_Name, {}, 0, 0},
  };
  std::vector<std::string> fixes;
  int port = 5;
  for (const Case& c : cases) {
    PortRecord record = PatternedPort(static_cast<std::uint8_t>(port));
    SetText(record, c.field, c.chars, c.length);
    const bool is_port_name = c.field.offset == PortRecord::Port_Name.offset;
    // The other name is emptied because the pattern bytes left in it could count as damage and add
    // a report line of their own.
    SetText(record, is_port_name ? PortRecord::Last_Docked_Name : PortRecord::Port_Name, {}, 0);
    WritePort(port, record);
    // A line is expected just when the length changes, in port order, since the pass reports ports
    // as it goes up the table.
    if (c.kept != c.length) {
      fixes.push_back((is_port_name ? "Portname cleaned for port#"
                                    : "Last docked name cleaned for port#") +
                      std::to_string(port));
    }
    ++port;
  }
  RunExpecting(fixes);
  port = 5;
  for (const Case& c : cases) {
    // The same seed as before the run rebuilds the original filler, so the bytes behind the given
    // characters can be compared without having kept the record.
    PortRecord before = PatternedPort(static_cast<std::uint8_t>(port));
    PortRecord record = ReadPort(port);
    auto text = record.Text(c.field);
    EXPECT_EQ(text[0], c.kept) << "port " << port;
    // The characters stay in place: the cut only shortens the length.
    for (std::size_t i = 0; i < c.chars.size(); ++i) EXPECT_EQ(text[1 + i], c.chars[i]);
    for (std::size_t i = 1 + c.chars.size(); i < text.size(); ++i) {
      EXPECT_EQ(text[i], before.bytes[c.field.offset + i]) << "filler byte " << i;
    }
    ++port;
  }
}

// An empty list of fixes does not mean an unchanged file: the rebuilt fields are written without a
// report line. Class 7 and level 1 are what zero percentages and a zero level turn into.
TEST_F(RebalancePortsTest, CleanFileGivesOnlyTheFrameYetRebuildsEveryPort) {
  for (int port = 1; port <= kPortCount; ++port) {
    PortRecord record;
    record.Set(PortRecord::Last_Robbed, 9);
    record.Set(PortRecord::Update_Day, 1);
    WritePort(port, record);
  }
  RunExpecting({});
  for (int port = 5; port <= kPortCount; ++port) {
    PortRecord record = ReadPort(port);
    EXPECT_EQ(record.Get(PortRecord::Update_Day), kToday - 20) << port;
    EXPECT_EQ(record.Get(PortRecord::Port_Class), 7) << port;
    EXPECT_EQ(record.Get(PortRecord::Product_Level[2]), 1) << port;
    EXPECT_EQ(record.Get(PortRecord::Aux_4), 1) << port;
    EXPECT_EQ(record.Get(PortRecord::Last_Robbed), 0) << port;
  }
  // The fixed ports get the new day too, but their Last_Robbed stays 9 where ordinary ports have
  // it cleared.
  for (int port = 1; port <= 4; ++port) {
    EXPECT_EQ(ReadPort(port).Get(PortRecord::Update_Day), kToday - 20) << port;
    EXPECT_EQ(ReadPort(port).Get(PortRecord::Last_Robbed), 9) << port;
  }
}

TEST_F(RebalancePortsTest, AgeIsTakenInSixteenBitArithmetic) {
  struct Case {
    DateTime now;        // the system date
    DayNumber age_day;
  };
  // 18 September 2077 is game day 32768, held as -32768; 1 January 1988 is day 0.
  const Case cases[] = {{{2077, 9, 18, 12, 0, 0}, 32748}, {{1988, 1, 1, 12, 0, 0}, -20}};
  for (const Case& c : cases) {
    // Each date has its own run, with the clock set before the pass starts. Both work on the same
    // directory, which is fine because the day is overwritten each time.
    ToolRun run(dir_);
    run.clock().Set(c.now);
    ASSERT_EQ(run.Run({"-T"}), 0);
    EXPECT_EQ(ReadPort(1).Get(PortRecord::Update_Day), c.age_day);
    EXPECT_EQ(ReadPort(400).Get(PortRecord::Update_Day), c.age_day);
  }
}

}  // namespace
}  // namespace kv
