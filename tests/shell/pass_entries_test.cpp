/*
 * Checks that a log name matching a game file is refused without touching the game, and that
 * running a pass row hands over its parameter and tallies its mends. The first test makes whole
 * tool runs in a game directory; the second calls the entries directly on a context held in
 * memory.
 */
#include "shell/pass_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/fixed_clock.h"
#include "support/memory_file_system.h"
#include "support/recording_console.h"
#include "support/tool_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;
using testing::ToolRun;

TEST(OpenLog, RefusesToWriteIntoAGameFile) {
  for (const char* name : {"KVDATA.DAT", "kvdata.dat", "sub/XENOS.NEW", "VESSELS.DAT"}) {
    GameDir dir;
    dir.WriteBlankGame();
    ToolRun repair(dir);
    // Mends the blank game first, so that the second -D has nothing left to change and a differing
    // byte can only come from the log.
    ASSERT_EQ(repair.Run({"-D"}), 0);
    Bytes main = dir.ReadFile("KVDATA.DAT");
    Bytes ships = dir.ReadFile("VESSELS.DAT");
    ToolRun run(dir);
    EXPECT_EQ(run.Run({std::string("-O") + name, "-D"}), 0) << name;
    EXPECT_EQ(run.ReportLines().front(), std::string("Invalid filename for log: ") + name);
    EXPECT_EQ(dir.ReadFile("KVDATA.DAT"), main) << name;
    EXPECT_EQ(dir.ReadFile("VESSELS.DAT"), ships) << name;
  }
}

// A context of its own, with no game: the passes below touch no file.
class PassEntriesTest : public ::testing::Test {
 protected:
  testing::MemoryFileSystem file_system_;
  testing::FixedClock clock_;
  testing::RecordingConsole console_;
  // Members are built in declaration order, and each from here on takes references to earlier
  // ones, so keep this order.
  Screen screen_{console_};
  Log log_{screen_, file_system_};
  GameFiles files_{file_system_};
  GameDay day_{clock_};
  PassContext context_{files_, day_, log_, screen_};
  GamePassEntries entries_{context_};
};

TEST_F(PassEntriesTest, APassRunsWithItsParameterAndItsMendsCountUnderItsSwitch) {
  // Static, so the lambdas can reach it without a capture; cleared because a repeated run in one
  // process would keep old entries.
  static std::vector<std::string> seen;
  seen.clear();
  const PassRow mends_two{'E', [](PassContext& context, std::string_view parameter) {
                            seen.emplace_back(parameter);
                            context.mends.Add(2);
                          }};
  const PassRow mends_one{'D', [](PassContext& context, std::string_view parameter) {
                            seen.emplace_back(parameter);
                            context.mends.Add();
                          }};
  entries_.RunPass(mends_two, "-E");
  entries_.RunPass(mends_one, "x-d");
  entries_.RunPass(mends_two, "-e");
  EXPECT_EQ(seen, (std::vector<std::string>{"-E", "x-d", "-e"}));
  // The switch comes from the row's letter, not the parameter: 2 + 2 under -E, and "x-d" gives 1
  // under -D.
  EXPECT_EQ(context_.mends.Summary(), "Mends found: 5 (-E 4, -D 1)");
}

}  // namespace
}  // namespace kv
