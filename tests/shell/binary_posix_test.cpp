// The built tool, run as a user would run it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "output/log.h"
#include "support/game_dir.h"
#include "support/process_run.h"

namespace kv {
namespace {

using testing::Bytes;
using testing::GameDir;
using testing::Output;
using testing::RunProcess;
using testing::ToolBinary;

TEST(Binary, UsageScreenInAPipeIsPlainText) {
  GameDir dir;
  // Even the usage screen needs the game's files: without KVDATA.DAT, start-up ends with 2 before
  // showing it.
  dir.WriteBlankGame();
  auto result = RunProcess(dir.path(), ToolBinary(), {}, Output::kPipe);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  // The line breaks at both ends pin a whole line, so a changed margin or trailing blanks fail
  // too.
  EXPECT_NE(result.out.find("\n  -A   Perform All Operations       -P   Repair Players\n"),
            std::string::npos)
      << result.out;
}

// The last colour sequence (SGR) written before `position` of terminal output.
std::string ColourAt(const std::string& out, std::size_t position) {
  std::string colour;
  // find gives npos, the largest value, once no sequence is left, so the one test against
  // `position` ends the loop there as well.
  for (std::size_t i = out.find("\x1b["); i < position; i = out.find("\x1b[", i + 1)) {
    // Stops at the first of m, J or H, so a screen clear or cursor move keeps the colour found
    // before it: "\x1b[0;97;40m\x1b[2J" still gives "\x1b[0;97;40m".
    std::size_t end = out.find_first_of("mJH", i + 2);
    if (end != std::string::npos && out[end] == 'm') colour = out.substr(i, end + 1 - i);
  }
  return colour;
}

TEST(Binary, OnATerminalTheTitleIsWhiteThenGreen) {
  GameDir dir;
  dir.WriteBlankGame();
  auto result = RunProcess(dir.path(), ToolBinary(), {"/?"}, Output::kTerminal);
  EXPECT_EQ(result.exit_code, 0);
  // The first word in white (bright ANSI white), then green, on black.
  std::size_t title = result.out.find("KVMEDIC\x1b[0;32;40m, The Korvane Database Medic");
  ASSERT_NE(title, std::string::npos) << result.out;
  // `title` is the index of the K, so the green sequence after the word lies past it and is not
  // counted.
  EXPECT_EQ(ColourAt(result.out, title), "\x1b[0;97;40m");
}

TEST(Binary, VersionIsTheBuildsProjectVersion) {
  std::ifstream cmake_lists(std::string(KVMEDIC_SOURCE_DIR) + "/CMakeLists.txt");
  std::stringstream text;
  text << cmake_lists.rdbuf();
  std::smatch version;
  // The matches point into this string, so it must be a named one that lives until version[1] is
  // read below.
  const std::string lists = text.str();
  ASSERT_TRUE(std::regex_search(lists, version, std::regex(R"(project\(kvmedic VERSION ([0-9.]+))")));
  GameDir dir;
  // No game is written here: --version must answer without KVDATA.DAT.
  auto result = RunProcess(dir.path(), ToolBinary(), {"--version"}, Output::kPipe);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "kvmedic " + version[1].str() + "\n");
  EXPECT_EQ(result.err, "");
}

TEST(Binary, AnUnknownLongOptionIsRefusedOnTheErrorStream) {
  GameDir dir;
  dir.WriteBlankGame();
  const Bytes before = dir.ReadFile("KVDATA.DAT");
  auto result = RunProcess(dir.path(), ToolBinary(), {"--check"}, Output::kPipe);
  EXPECT_EQ(result.exit_code, 87);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Unknown option --check: kvmedic -H lists the switches\n");
  EXPECT_EQ(dir.ReadFile("KVDATA.DAT"), before);
}

TEST(Binary, ErrorNumberIsTheExitCode) {
  GameDir dir;
  // Records count from 0: a file of one record holds record 0 only, and reading record 1 fails.
  dir.WriteBlankFile(kMainFile, 1);
  auto result = RunProcess(dir.path(), ToolBinary(), {"-A"}, Output::kPipe);
  EXPECT_EQ(result.exit_code, 100);
  EXPECT_EQ(result.err,
            "KVMedic has ended in error, the errorcode is 100\n"
            "While reading KVDATA.DAT: record 1 is past the end of the file\n");
}

// POSIX gives a newly opened file the lowest free descriptor, so with 2 closed at the start, a
// file the tool opens can become its standard error.
TEST(Binary, ClosedStandardDescriptorsLeaveTheLogAlone) {
  // A short trader file ends -F with 100, whose lines go to standard error;
  // with that closed, they must not land in the log that took its number.
  for (Output output : {Output::kClosedError, Output::kAllClosed}) {
    // A fresh folder for each round, so that run.log holds the lines of one run only.
    GameDir dir;
    dir.WriteBlankGame();
    dir.WriteBlankFile(kXenosFile, 3);
    auto result = RunProcess(dir.path(), ToolBinary(), {"-Orun.log", "-L"}, output);
    EXPECT_EQ(result.exit_code, 100);
    Bytes log = dir.ReadFile("run.log");
    std::string text(log.begin(), log.end());
    // rfind from 0 can match only at index 0, which makes this a test of how the log starts.
    EXPECT_EQ(text.rfind(std::string(kLogBanner) + "\r\n", 0), 0u) << text;
    // The log's own last line, and none of the error stream's.
    EXPECT_EQ(text.find("errorcode is 100\n"), std::string::npos) << text;
    // The log's own line has "while" in lower case after a comma, so a line starting with "While"
    // would be the error stream's.
    EXPECT_EQ(text.find("\nWhile "), std::string::npos) << text;
    // Searching from size - 3 skips the final line end and finds the one before: in
    // "ab\r\ncd\r\n", of size 8, it starts at 5, finds 2, and the text from 4 on is "cd\r\n".
    EXPECT_EQ(text.substr(text.rfind("\r\n", text.size() - 3) + 2),
              "KVMedic has ended in error, the errorcode is 100, while reading XENOS.DAT: record "
              "3 is past the end of the file\r\n")
        << text;
    EXPECT_EQ(text.find("Korvane module now loading"), std::string::npos) << text;
  }
}

TEST(Binary, ClosedPipeEndsThroughTheErrorExitNotBySignal) {
  GameDir dir;
  dir.WriteBlankGame();
  auto result = RunProcess(dir.path(), ToolBinary(), {"-A"}, Output::kClosedPipe);
  // Writing to a pipe nobody reads raises SIGPIPE, which by default kills the process; 0 here
  // shows that the tool got a failed write instead and could still report it.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err,
            "KVMedic has ended in error, the errorcode is 101\n"
            "While writing to the screen\n");
}

TEST(Binary, AReadOnlyTraderFileIsNamedOnTheErrorStream) {
  GameDir dir;
  dir.WriteBlankGame();
  // No write bit at all: refused even when root runs the tool.
  ASSERT_EQ(::chmod(dir.PathOf("XENOS.DAT").c_str(), 0444), 0);
  // The system itself lets root write to such a file, so under root the refusal must come from the
  // tool, with the same number and words.
  auto result = RunProcess(dir.path(), ToolBinary(), {"-L"}, Output::kPipe);
  EXPECT_EQ(result.exit_code, 5);
  EXPECT_EQ(result.err,
            "KVMedic has ended in error, the errorcode is 5\n"
            "Files that must be updated have been changed to read only\n"
            "While opening XENOS.DAT: Permission denied\n");
}

}  // namespace
}  // namespace kv
