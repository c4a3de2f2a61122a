// The 16-bit day count wraps on game day 18 September 2089 (system date 18
// September 2077): from there on day numbers are negative, and a day a few
// days back from one near the wrap lies on its far side. A date the tool
// writes must still be sound for the tool itself: after the run that wrote
// it, a player repair finds nothing to fix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_dir.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::GameDir;
using testing::ToolRun;

// Every fix line ends in the number of what it mended.
std::vector<std::string> FixLines(const std::vector<std::string>& report) {
  std::vector<std::string> fixes;
  for (const std::string& line : report) {
    if (!line.empty() && line.back() >= '0' && line.back() <= '9') fixes.push_back(line);
  }
  return fixes;
}

struct WrapCase {
  const char* name;
  DateTime now;
  std::vector<std::string> stamp;  // run after -A has made the game sound
};

TEST(DayCountWrap, DatesWrittenNearTheWrapAreSoundForTheNextPlayerRepair) {
  const WrapCase cases[] = {
      {"far from the wrap", {2024, 3, 7, 9, 15, 2}, {}},
      {"on the day of the wrap", {2077, 9, 18, 9, 15, 2}, {}},
      {"five days back across the wrap", {2077, 9, 20, 9, 15, 2}, {"-C5"}},
  };
  for (const WrapCase& c : cases) {
    GameDir dir;
    dir.WriteBlankGame();
    ToolRun repair(dir);
    repair.clock().Set(c.now);
    ASSERT_EQ(repair.Run({"-A"}), 0) << c.name;
    if (!c.stamp.empty()) {
      ToolRun stamp(dir);
      stamp.clock().Set(c.now);
      ASSERT_EQ(stamp.Run(c.stamp), 0) << c.name;
    }
    ToolRun check(dir);
    check.clock().Set(c.now);
    ASSERT_EQ(check.Run({"-P"}), 0) << c.name;
    const std::vector<std::string> fixes = FixLines(check.ReportLines());
    EXPECT_TRUE(fixes.empty()) << c.name << ": " << fixes.size() << " fix lines, the first \""
                               << (fixes.empty() ? "" : fixes.front()) << "\"";
  }
}

}  // namespace
}  // namespace kv
