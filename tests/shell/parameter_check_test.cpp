// Command lines typed by hand: long options, switches written "/X", parameters
// without a switch and a log name cut at a blank, through whole runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

#include "shell/parameter_check.h"
#include "support/directory_snapshot.h"
#include "support/tool_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::GameDir;
using testing::Snapshot;
using testing::ToolRun;

constexpr const char* kTitle = "KVMEDIC, The Korvane Database Medic - Version 0.98  04/05/92";
constexpr const char* kUsageLine = "Usage:  KVMEDIC  [options]   Sample: KVMEDIC -C -D -T";

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct CommandCase {
  std::vector<std::string> arguments;
  int exit_code;
  std::vector<std::string> error_lines;  // exactly these, on the error stream
  std::vector<std::string> screen;       // each among the screen's lines
  bool files_change;                     // start-up's erase and record 0 at least
};

TEST(ParameterCheck, CommandLinesTypedByHand) {
  const std::string see = " (kvmedic -H lists the switches)";
  const CommandCase cases[] = {
      // Long options hold no switch letters: "--check" is not -C.
      {{"--check"}, kInvalidParameter, {"Unknown option --check: kvmedic -H lists the switches"},
       {}, false},
      {{"--all"}, kInvalidParameter, {"Unknown option --all: kvmedic -H lists the switches"},
       {}, false},
      {{"-A", "--force"}, kInvalidParameter,
       {"Unknown option --force: kvmedic -H lists the switches"}, {}, false},
      {{"--help"}, 0, {}, {kTitle, kUsageLine}, false},
      {{"--help", "--check"}, kInvalidParameter,
       {"Unknown option --check: kvmedic -H lists the switches"}, {}, false},
      {{"--version", "-A"}, 0, {}, {}, false},
      // Switches written as Windows programs take them.
      {{"/R", "-A"}, kInvalidParameter,
       {"Unknown option /R: write -R, a switch starts with a dash"}, {}, false},
      {{"/r", "/a"}, kInvalidParameter,
       {"Unknown option /r: write -R, a switch starts with a dash",
        "Unknown option /a: write -A, a switch starts with a dash"},
       {}, false},
      // No switch in any parameter: nothing to do, and nothing is touched.
      {{"-X"}, kInvalidParameter, {"No switch in parameter -X" + see}, {}, false},
      {{"-V", "junk"}, kInvalidParameter,
       {"No switch in parameter -V" + see, "No switch in parameter junk" + see}, {}, false},
      // A parameter without a switch beside one that holds one: a warning.
      {{"junk", "-D"}, 0, {}, {kTitle, "No switch in parameter junk" + see}, true},
      {{"-D", "/?"}, 0, {}, {"No switch in parameter /?" + see}, true},
      // A parameter that holds a switch keeps the rule of "anywhere inside".
      {{"-Olog-T.txt"}, 0, {}, {"LOG-> Port re-balancing complete"}, true},
      {{"-Omy log.txt", "-D"}, 0, {},
       {"The log is named my: a name ends at a blank, so \"log.txt\" was dropped"}, true},
      // The usage screen after the start-up load, as ever.
      {{"/?"}, 0, {}, {kTitle, kUsageLine}, true},
      {{}, 0, {}, {kTitle, kUsageLine}, true},
  };
  for (const CommandCase& c : cases) {
    const std::string what = ::testing::PrintToString(c.arguments);
    GameDir dir;
    dir.WriteBlankGame();  // its settings hold 0: start-up writes record 0
    dir.WriteFile("vslstat.dat", Bytes{1});
    const auto before = Snapshot(dir);
    ToolRun run(dir);
    EXPECT_EQ(run.Run(c.arguments), c.exit_code) << what;
    EXPECT_EQ(run.console().error_lines(), c.error_lines) << what;
    const std::vector<std::string> lines = run.console().Lines();
    for (const std::string& line : c.screen) EXPECT_TRUE(Holds(lines, line)) << what << ": " << line;
    // The title once, where it is shown at all.
    EXPECT_LE(std::count(lines.begin(), lines.end(), kTitle), 1) << what;
    EXPECT_EQ(Snapshot(dir) != before, c.files_change) << what;
    if (!c.files_change) {
      EXPECT_TRUE(run.files().journal().empty()) << what;
    }
  }
}

TEST(ParameterCheck, VersionIsOneLineAndNeedsNoGame) {
  GameDir dir;
  ToolRun run(dir);
  EXPECT_EQ(run.Run({"--version"}), 0);
  const std::vector<std::string> lines = run.console().Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(kvmedic [0-9]+\.[0-9]+(\.[0-9]+)*)")))
      << lines[0];
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ParameterCheck, TheWarningComesAfterTheTitleAndTheLogGetsTheCutName) {
  GameDir dir;
  dir.WriteBlankGame();
  ToolRun run(dir);
  ASSERT_EQ(run.Run({"-D", "-Omy kvmedic.log"}), 0);
  const std::vector<std::string> lines = run.console().Lines();
  auto title = std::find(lines.begin(), lines.end(), kTitle);
  auto notice = std::find(lines.begin(), lines.end(),
                          "The log is named my: a name ends at a blank, so \"kvmedic.log\" was "
                          "dropped");
  ASSERT_NE(title, lines.end());
  ASSERT_NE(notice, lines.end());
  EXPECT_LT(title, notice);
  // The dropped word gets no line of its own.
  EXPECT_FALSE(Holds(lines, "No switch in parameter kvmedic.log (kvmedic -H lists the switches)"));
  EXPECT_TRUE(dir.Exists("my"));
  EXPECT_FALSE(dir.Exists("kvmedic.log"));
}

TEST(ParameterCheck, AParameterShownInAWarningIsPlainText) {
  // "~Z" would be the attention mark as a colour code.
  GameDir dir;
  dir.WriteBlankGame();
  ToolRun run(dir);
  ASSERT_EQ(run.Run({"~Z", "-D"}), 0);
  EXPECT_TRUE(Holds(run.console().Lines(),
                    "No switch in parameter ~Z (kvmedic -H lists the switches)"));
}

}  // namespace
}  // namespace kv
