#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "database/game_files.h"
#include "database/planet_record.h"
#include "database/player_record.h"
#include "database/port_record.h"
#include "database/real48.h"
#include "database/sector_record.h"
#include "database/trader_records.h"
#include "support/game_dir.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::GameDir;
using testing::ToolRun;

constexpr const char* kLogName = "medic.log";

// The line by which each pass of -A shows that it has begun, in the order
// the passes run.
const char* const kPassOpenings[] = {
    "VESSELS.DAT file is the correct size.",
    "Date reset in process for 03/07/36 (KVST, Korvane Standard Time)",
    "Discard errant pointers that cause an EOF condition (error 100)",
    "Global Reals adjustment in progress, any real amount exceeding",
    "Port rebalance in process.  Ports will be 20 days old and all ranges",
    "Planet reconstruction in process.  Invalid pointers will be dropped",
    "Sector reconstruction in process.  Invalid pointers will be dropped",
    "Player reconstruction in process.  Invalid pointers will be dropped",
    "Xenos regeneration and repair in progress",
    "Vashtari regeneration and repair in progress, home base will NOT",
};

// A fix that the damage below must produce, and the pass (its place in
// kPassOpenings) that must report it.
struct ExpectedFix {
  const char* line;
  int pass;
};

const ExpectedFix kExpectedFixes[] = {
    {"Invalid port #401 in sector 17", 2},
    {"Reals register cleared for record#1560", 3},
    {"Portname cleaned for port#5", 4},
    {"Cleared invalid number of Fighters on planet #17", 5},
    {"Cleared negative number of Fighters in sector 20", 6},
    {"Invalid number of turns left for player #2", 7},
    {"Invalid Alien location cleared for Alien#1", 8},
    {"Invalid Vashtari location cleared for Vashtari #1", 9},
};

// Fixes that a pass earlier in the order makes needless: were the order
// wrong, a later pass would report them.
const char* const kPreventedFixes[] = {
    "Cleared invalid port #401 in sector 17",               // by errant pointers
    "Cleared invalid Treasury Credits level on planet #9",  // by the reals
    "Last-on date reset for player #2",                     // by the date reset
};

// A blank game with one fault for each pass of the main database and of the
// two trader files.
void WriteDamagedGame(GameDir& dir) {
  dir.WriteBlankGame();

  SectorRecord sector17 = dir.Read<SectorRecord>(kMainFile, kLastPlayerIndex + 17);
  sector17.Set(SectorRecord::Port_Number, 401);
  dir.Write(kMainFile, kLastPlayerIndex + 17, sector17);
  SectorRecord sector20 = dir.Read<SectorRecord>(kMainFile, kLastPlayerIndex + 20);
  sector20.Set(SectorRecord::Fighters, -3);
  dir.Write(kMainFile, kLastPlayerIndex + 20, sector20);

  PortRecord port5;
  port5.Text(PortRecord::Port_Name)[0] = 1;
  port5.Text(PortRecord::Port_Name)[1] = 200;
  dir.Write(kMainFile, kLastSectorIndex + 5, port5);

  PlanetRecord planet9;
  planet9.Set(PlanetRecord::Treasury_Credits, Real48{{0x81, 0, 0, 0, 0, 0x80}});  // -1
  dir.Write(kMainFile, kLastPortIndex + 9, planet9);
  PlanetRecord planet17;
  planet17.Set(PlanetRecord::Fighters, -5);
  dir.Write(kMainFile, kLastPortIndex + 17, planet17);

  PlayerRecord player2;
  player2.Set(PlayerRecord::Last_On, 30000);  // far in the future
  player2.Set(PlayerRecord::Turns_Left, -1);
  player2.Set(PlayerRecord::Sector, 1);
  dir.Write(kMainFile, kFirstPlayerIndex, player2);

  XenosRecord alien1;
  alien1.Set(XenosRecord::Location, -1);
  dir.Write(kXenosFile, 1, alien1);
  VashtariRecord vashtari1;
  vashtari1.Set(VashtariRecord::Location, 1001);
  dir.Write(kVashtariFile, 1, vashtari1);
}

// The report lines of the log file, after its three header lines, without
// the "LOG-> " that the file, like the screen, puts in front of each.
std::vector<std::string> LogFileLines(const GameDir& dir) {
  const std::string prefix = "LOG-> ";
  testing::Bytes bytes = dir.ReadFile(kLogName);
  std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  int header = 3;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 2;
    if (header > 0) {
      --header;
      continue;
    }
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    lines.push_back(line.substr(std::min(prefix.size(), line.size())));
  }
  return lines;
}

// Every fix line ends in the number of what it mended; no frame line does.
bool IsFix(const std::string& line) {
  return !line.empty() && std::isdigit(static_cast<unsigned char>(line.back())) != 0;
}

// The position of `line` in `lines`, or -1.
int PositionOf(const std::vector<std::string>& lines, const std::string& line) {
  auto found = std::find(lines.begin(), lines.end(), line);
  return found == lines.end() ? -1 : static_cast<int>(found - lines.begin());
}

// Runs -A with a log file; returns the log file's lines of this run.
std::vector<std::string> RunAll(const GameDir& dir) {
  dir.Remove(kLogName);
  ToolRun run(dir);
  EXPECT_EQ(run.Run({"-A", std::string("-O") + kLogName}), 0);
  std::vector<std::string> lines = LogFileLines(dir);
  EXPECT_EQ(lines, run.ReportLines()) << "the log file holds what the screen showed";
  return lines;
}

TEST(RunAllPasses, RunsEveryPassInOrderAndLeavesNothingToFix) {
  GameDir dir;
  WriteDamagedGame(dir);
  const std::vector<std::string> first = RunAll(dir);

  std::vector<int> openings;
  for (const char* opening : kPassOpenings) {
    openings.push_back(PositionOf(first, opening));
    EXPECT_GE(openings.back(), 0) << "no line \"" << opening << "\"";
  }
  EXPECT_TRUE(std::is_sorted(openings.begin(), openings.end()));
  openings.push_back(static_cast<int>(first.size()));
  for (const ExpectedFix& fix : kExpectedFixes) {
    const int at = PositionOf(first, fix.line);
    EXPECT_GT(at, openings[static_cast<std::size_t>(fix.pass)]) << fix.line;
    EXPECT_LT(at, openings[static_cast<std::size_t>(fix.pass) + 1]) << fix.line;
  }
  for (const char* line : kPreventedFixes) EXPECT_EQ(PositionOf(first, line), -1) << line;

  // A second run finds nothing: it shows the first run's frame and no fix.
  const std::vector<std::string> second = RunAll(dir);
  std::vector<std::string> frame;
  std::copy_if(first.begin(), first.end(), std::back_inserter(frame),
               [](const std::string& line) { return !IsFix(line); });
  EXPECT_EQ(second, frame);
}

}  // namespace
}  // namespace kv
