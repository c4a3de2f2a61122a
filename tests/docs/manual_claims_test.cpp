// What the manual (docs/KVMEDIC.DOC) says the tool does, held against runs
// of the built tool: each test finds the manual's words and runs what they
// describe.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "docs/doc_text.h"
#include "support/game_dir.h"
#include "support/process_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::GameDir;
using testing::Output;
using testing::ReadText;
using testing::RunProcess;
using testing::SplitLines;
using testing::ToolBinary;

const std::string kManual = std::string(KVMEDIC_SOURCE_DIR) + "/docs/KVMEDIC.DOC";

// `text` with every run of blanks and line ends made one blank, so that a
// phrase is found however the manual wraps it.
std::string Collapsed(const std::string& text) {
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// Whether the manual says `phrase`, wrapped in any way.
bool ManualSays(const std::string& phrase) {
  static const std::string manual = Collapsed(ReadText(kManual));
  return manual.find(Collapsed(phrase)) != std::string::npos;
}

// The manual's indented example lines that start with `start` (after their
// indent), without the indent.
std::vector<std::string> ExampleLines(const std::string& start) {
  std::vector<std::string> found;
  for (const std::string& line : SplitLines(ReadText(kManual))) {
    std::size_t text = line.find_first_not_of(' ');
    if (text >= 2 && text != std::string::npos && line.compare(text, start.size(), start) == 0) {
      found.push_back(line.substr(text));
    }
  }
  return found;
}

TEST(ManualClaims, TheRefusalsOfTheCommandLineAreTheToolsOwnLines) {
  // "Unknown option --check: ...", "No switch in parameter junk (...)": each
  // is what the tool says, alone, for the parameter the line names.
  std::vector<std::string> lines = ExampleLines("Unknown option ");
  const std::vector<std::string> no_switch = ExampleLines("No switch in parameter ");
  lines.insert(lines.end(), no_switch.begin(), no_switch.end());
  ASSERT_GE(lines.size(), 3u);
  const std::regex kParameter(R"((?:Unknown option|No switch in parameter) ([^ :]+).*)");
  for (const std::string& line : lines) {
    std::smatch parameter;
    ASSERT_TRUE(std::regex_match(line, parameter, kParameter)) << line;
    GameDir dir;
    dir.WriteBlankGame();
    dir.WriteFile("vslstat.dat", Bytes{1});
    const Bytes before = dir.ReadFile("KVDATA.DAT");
    auto result = RunProcess(dir.path(), ToolBinary(), {parameter[1].str()}, Output::kPipe);
    EXPECT_EQ(result.exit_code, 87) << line;
    EXPECT_EQ(result.err, line + "\n");
    EXPECT_EQ(result.out, "") << line;
    // "before any file is touched"
    EXPECT_EQ(dir.ReadFile("KVDATA.DAT"), before) << line;
    EXPECT_TRUE(dir.Exists("vslstat.dat")) << line;
  }
  EXPECT_TRUE(ManualSays("exit code 87, before any file is touched"));
}

TEST(ManualClaims, VersionAndHelpNeedNoGame) {
  GameDir dir;
  auto version = RunProcess(dir.path(), ToolBinary(), {"--version"}, Output::kPipe);
  EXPECT_EQ(version.exit_code, 0);
  ASSERT_FALSE(version.out.empty());
  const std::string line = version.out.substr(0, version.out.size() - 1);
  EXPECT_TRUE(ManualSays("the tool's name and version (\"" + line + "\")")) << line;
  EXPECT_TRUE(ManualSays("Like -H, --help and --version need no KVDATA.DAT"));
  auto help = RunProcess(dir.path(), ToolBinary(), {"--help"}, Output::kPipe);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Usage:  KVMEDIC"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ManualClaims, ALogNameCutAtABlankIsNamedAsTheManualShowsIt) {
  // The manual's example, two lines of its text: "The log is named NAME: a
  // name ends at a blank, so" and "\"REST\" was dropped".
  const std::vector<std::string> first = ExampleLines("The log is named ");
  ASSERT_EQ(first.size(), 1u);
  const std::vector<std::string> lines = SplitLines(ReadText(kManual));
  auto at = std::find(lines.begin(), lines.end(), "  " + first[0]);
  ASSERT_NE(at, lines.end());
  ASSERT_NE(at + 1, lines.end());
  const std::string notice = first[0] + " " + (at + 1)->substr(2);
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(notice, parts,
                               std::regex(R"re(The log is named (.*): a name ends at a blank, )re"
                                          R"re(so "(.*)" was dropped)re")))
      << notice;
  const std::string name = parts[1].str();
  if (fs::exists(fs::path(name).parent_path())) {
    GTEST_SKIP() << "the manual's folder " << fs::path(name).parent_path() << " is on this machine";
  }
  GameDir dir;
  dir.WriteBlankGame();
  const std::string argument = "-O" + name + " " + parts[2].str();
  EXPECT_TRUE(ManualSays("(\"" + argument + "\")")) << argument;
  auto result = RunProcess(dir.path(), ToolBinary(), {argument, "-D"}, Output::kPipe);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("\n" + notice + "\n"), std::string::npos) << result.out;
}

TEST(ManualClaims, EveryHintOfTheErrorExitIsInTheManual) {
  const std::string code = ReadText(std::string(KVMEDIC_SOURCE_DIR) + "/src/shell/error_exit.cpp");
  const std::size_t table = code.find("const ErrorHint kHints[] = {");
  ASSERT_NE(table, std::string::npos);
  const std::string rows = code.substr(table, code.find("\n};", table) - table);
  const std::regex kLiteral("\"([^\"]+)\"");
  int hints = 0;
  for (std::sregex_iterator it(rows.begin(), rows.end(), kLiteral), end; it != end; ++it) {
    const std::string line = (*it)[1].str();
    if (line.rfind("creating ", 0) == 0 || line.rfind("renaming ", 0) == 0) continue;
    ++hints;
    EXPECT_TRUE(ManualSays(line)) << "the manual does not quote \"" << line << "\"";
  }
  EXPECT_GE(hints, 10);
}

}  // namespace
}  // namespace kv
