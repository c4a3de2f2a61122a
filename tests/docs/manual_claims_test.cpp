// What the manual (docs/KVMEDIC.DOC), and in two places the format page and
// the zip's README, say the tool does, held against runs of the built tool:
// each test finds the words and runs what they describe.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "docs/doc_text.h"
#include "database/game_files.h"
#include "shell/error_exit.h"
#include "support/directory_snapshot.h"
#include "support/game_dir.h"
#include "support/process_run.h"
#include "support/tool_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::GameDir;
using testing::Snapshot;
using testing::Output;
using testing::ReadText;
using testing::RunProcess;
using testing::SplitLines;
using testing::OpType;
using testing::ToolBinary;
using testing::ToolRun;

// The path is fixed at build time from the source tree, so the tests read the manual that lies
// beside the code, not an installed copy.
const std::string kManual = std::string(KVMEDIC_SOURCE_DIR) + "/docs/KVMEDIC.DOC";

// `text` with every run of blanks and line ends made one blank, so that a
// phrase is found however the manual wraps it.
std::string Collapsed(const std::string& text) {
  // A run at either end of the text also becomes one blank and is not trimmed away. A word
  // hyphenated over a line end stays in two parts, so a phrase holding it would not be found.
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// Whether the file at `path` (of the sources) says `phrase`, wrapped in any way.
bool Says(const std::string& path, const std::string& phrase) {
  // Both sides are collapsed, so blanks may differ between page and phrase, but letter case and
  // punctuation must match exactly.
  return Collapsed(ReadText(std::string(KVMEDIC_SOURCE_DIR) + "/" + path))
             .find(Collapsed(phrase)) != std::string::npos;
}

// Whether the manual says `phrase`, wrapped in any way.
bool ManualSays(const std::string& phrase) { return Says("docs/KVMEDIC.DOC", phrase); }

// The manual's indented example lines that start with `start` (after their
// indent), without the indent.
std::vector<std::string> ExampleLines(const std::string& start) {
  std::vector<std::string> found;
  for (const std::string& line : SplitLines(ReadText(kManual))) {
    // Only blanks count as indent here; a tab counts as the start of the text.
    std::size_t text = line.find_first_not_of(' ');
    // A line that is empty or all blanks gives npos, which also passes the test for 2 or more. The
    // npos check has to come before compare, which would throw for a position past the line's end.
    // An indent below two is taken as prose.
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
  // If the manual were reworded and no example matched, the loop below would have nothing to run
  // and would pass; this count stops that.
  ASSERT_GE(lines.size(), 3u);
  // The capture ends at the first blank or colon: "Unknown option --check: ..." yields "--check",
  // and "No switch in parameter junk (...)" yields "junk".
  const std::regex kParameter(R"((?:Unknown option|No switch in parameter) ([^ :]+).*)");
  for (const std::string& line : lines) {
    std::smatch parameter;
    ASSERT_TRUE(std::regex_match(line, parameter, kParameter)) << line;
    GameDir dir;
    dir.WriteBlankGame();
    // A status file is put there because an accepted run would delete it at its start; finding it
    // afterwards shows that the refusal came first.
    dir.WriteFile("vslstat.dat", Bytes{1});
    const Bytes before = dir.ReadFile("KVDATA.DAT");
    auto result = RunProcess(dir.path(), ToolBinary(), {parameter[1].str()}, Output::kPipe);
    EXPECT_EQ(result.exit_code, 87) << line;
    // The whole error output is compared, so a further line before or after the refusal would fail
    // as well.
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
  // Cuts off the closing line end, so that the rest can be looked up between the manual's
  // quotation marks. The version in the manual therefore has to change together with the tool's.
  const std::string line = version.out.substr(0, version.out.size() - 1);
  EXPECT_TRUE(ManualSays("the tool's name and version (\"" + line + "\")")) << line;
  EXPECT_TRUE(ManualSays("Like -H, --help and --version need no KVDATA.DAT"));
  auto help = RunProcess(dir.path(), ToolBinary(), {"--help"}, Output::kPipe);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Usage:  KVMEDIC"), std::string::npos);
  // The directory began without a game and must still be empty: neither run may leave a log or any
  // other file behind.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ManualClaims, ALogNameCutAtABlankIsNamedAsTheManualShowsIt) {
  // The manual's example, two lines of its text: "The log is named NAME: a
  // name ends at a blank, so" and "\"REST\" was dropped".
  const std::vector<std::string> first = ExampleLines("The log is named ");
  ASSERT_EQ(first.size(), 1u);
  const std::vector<std::string> lines = SplitLines(ReadText(kManual));
  // The search wants exactly two blanks of indent, while ExampleLines also accepts more; an
  // example indented deeper would stop the test at the next check.
  auto at = std::find(lines.begin(), lines.end(), "  " + first[0]);
  ASSERT_NE(at, lines.end());
  ASSERT_NE(at + 1, lines.end());
  // The notice is wrapped in the manual but is one line in the tool's output, so the second line
  // loses its indent and is joined to the first with one blank.
  const std::string notice = first[0] + " " + (at + 1)->substr(2);
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(notice, parts,
                               std::regex(R"re(The log is named (.*): a name ends at a blank, )re"
                                          R"re(so "(.*)" was dropped)re")))
      << notice;
  const std::string name = parts[1].str();
  // The run below is given the manual's path as it stands. Where that folder exists, the run could
  // write a log there, outside the test's own directory, so the test is skipped.
  if (fs::exists(fs::path(name).parent_path())) {
    GTEST_SKIP() << "the manual's folder " << fs::path(name).parent_path() << " is on this machine";
  }
  GameDir dir;
  dir.WriteBlankGame();
  // Name and rest form one argument with the blank inside it, as quoting does in a shell. As two
  // arguments, the rest would be a parameter of its own and no name would be cut.
  const std::string argument = "-O" + name + " " + parts[2].str();
  EXPECT_TRUE(ManualSays("(\"" + argument + "\")")) << argument;
  auto result = RunProcess(dir.path(), ToolBinary(), {argument, "-D"}, Output::kPipe);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("\n" + notice + "\n"), std::string::npos) << result.out;
}

TEST(ManualClaims, EveryHintOfTheErrorExitIsInTheManual) {
  // The check goes one way: each hint the tool can print must be in the manual, but a hint that
  // stands only in the manual goes unnoticed.
  const std::vector<std::string> lines = ErrorHintLines();
  for (const std::string& line : lines) {
    EXPECT_TRUE(ManualSays(line)) << "the manual does not quote \"" << line << "\"";
  }
  EXPECT_GE(lines.size(), 10u);
}

TEST(ManualClaims, WithoutTheMainFileTheRunDeletesTheStatusFileAndNothingElse) {
  ASSERT_TRUE(ManualSays("having done nothing else but delete the vslstat.dat that was there"));
  ASSERT_TRUE(ManualSays("with exit code 2 when KVDATA.DAT is not there"));
  ASSERT_TRUE(ManualSays("vslstat.dat (in any letter case; a missing file is no error)"));
  GameDir dir;
  // The mixed-case name tests the claim about letter case: a lookup of the exact lower-case name
  // would miss this file on a case-sensitive file system.
  dir.WriteFile("VslStat.Dat", Bytes{1});
  dir.WriteFile("notes.txt", Bytes{2});
  auto result = RunProcess(dir.path(), ToolBinary(), {"-A"}, Output::kPipe);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.out.find("The file KVDATA.DAT is not located in the current subdir"),
            std::string::npos);
  // Comparing the whole directory shows three things at once: the status file is gone, notes.txt
  // has its old content, and -A has created nothing.
  EXPECT_EQ(Snapshot(dir), (std::map<std::string, Bytes>{{"notes.txt", Bytes{2}}}));
}

TEST(ManualClaims, TheDayCountIsReadFromTheParametersThirdCharacterOn) {
  ASSERT_TRUE(ManualSays("The count is read from the parameter's third character on, wherever "
                         "the -C stands in it"));
  ASSERT_TRUE(ManualSays("\"x-C5\" or \"-D-C5\" read \"C5\" or \"-C5\", which are no count, so "
                         "they stamp 1 day too"));
  // In "-C5" the third character on is "5", which gives 5 days. This case shows that a count is
  // read at all; without it, a tool that stamped 1 day each time would pass.
  const std::pair<const char*, int> cases[] = {{"-C5", 5}, {"x-C5", 1}, {"-D-C5", 1}};
  for (const auto& [parameter, days] : cases) {
    GameDir dir;
    dir.WriteBlankGame();
    auto result = RunProcess(dir.path(), ToolBinary(), {parameter}, Output::kPipe);
    EXPECT_EQ(result.exit_code, 0) << parameter;
    EXPECT_NE(result.out.find("LOG-> Date will be set to " + std::to_string(days) +
                              " day(s) ago for all records.\n"),
              std::string::npos)
        << parameter << ": " << result.out;
  }
}

TEST(ManualClaims, WithTwoLogsTheFirstGetsOnlyItsHeader) {
  ASSERT_TRUE(ManualSays("the first gets only its three header lines, and every report line goes "
                         "to the last"));
  GameDir dir;
  dir.WriteBlankGame();
  // The -D stands between the two logs on purpose: its report lines must go to second.log although
  // that log is named after it.
  auto result = RunProcess(dir.path(), ToolBinary(), {"-Ofirst.log", "-D", "-Osecond.log"},
                           Output::kPipe);
  EXPECT_EQ(result.exit_code, 0);
  const std::vector<std::string> first = SplitLines(ReadText(dir.PathOf("first.log")));
  const std::vector<std::string> second = SplitLines(ReadText(dir.PathOf("second.log")));
  EXPECT_EQ(first.size(), 3u);
  // This has to stop the test when the log is short, because the fourth line is read next: index 3
  // is the first line after the three header lines.
  ASSERT_GT(second.size(), 3u);
  EXPECT_EQ(second[3].rfind("LOG-> ", 0), 0u);
}

TEST(ManualClaims, RunsThatKeepTheStatusFile) {
  ASSERT_TRUE(ManualSays("Every run, except one with -H, -R or -U, --help or --version, or a "
                         "command line that section 3 refuses, starts by deleting"));
  // The -R case carries -A because -A without it deletes the status file, so the case shows -R
  // holding that back. "--check" stands for the refused command lines.
  const std::vector<std::vector<std::string>> keeping = {
      {"-H"}, {"-R", "-A"}, {"-U"}, {"--help"}, {"--version"}, {"--check"}};
  for (const auto& arguments : keeping) {
    GameDir dir;
    dir.WriteBlankGame();
    dir.WriteFile("vslstat.dat", Bytes{1});
    RunProcess(dir.path(), ToolBinary(), arguments, Output::kPipe);
    EXPECT_TRUE(dir.Exists("vslstat.dat")) << ::testing::PrintToString(arguments);
  }
  GameDir dir;
  dir.WriteBlankGame();
  dir.WriteFile("vslstat.dat", Bytes{1});
  // The counterpart of the loop: an ordinary run must delete the file. Without it, the test would
  // also pass for a tool that never deleted anything.
  RunProcess(dir.path(), ToolBinary(), {"-K", "-D"}, Output::kPipe);
  EXPECT_FALSE(dir.Exists("vslstat.dat"));
}

TEST(ManualClaims, RecordZeroIsWrittenOnlyWhenASettingHeldZero) {
  ASSERT_TRUE(ManualSays("and record 0 is written back when one of them held 0"));
  GameDir dir;
  dir.WriteBlankGame();
  const Bytes blank = dir.ReadFile("KVDATA.DAT");
  auto first = RunProcess(dir.path(), ToolBinary(), {"?"}, Output::kPipe);
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_NE(dir.ReadFile("KVDATA.DAT"), blank);  // the settings got their defaults
  // Settled: the next run's start-up leaves the file alone, its time too.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
  // A rewrite with the same bytes would not show in the content, only in the file's time. Setting
  // that time two days back makes such a write plain, however coarse the file system's clock is.
  fs::last_write_time(dir.PathOf("KVDATA.DAT"), old_time);
  auto second = RunProcess(dir.path(), ToolBinary(), {"?"}, Output::kPipe);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(fs::last_write_time(dir.PathOf("KVDATA.DAT")), old_time);
}

TEST(ManualClaims, NoFreeHandleEndsWithError4BeforeTheStartUpsStop) {
  ASSERT_TRUE(ManualSays("the run ends with error 4 (\"While looking up vslstat.dat: Too many "
                         "open files\")"));
  GameDir dir;
  dir.WriteBlankGame();
  ToolRun run(dir);
  // The first lookup, as the system answers it without a free handle (the
  // folder cannot be opened to look for the name in another letter case).
  run.files().FailAlways(OpType::kFind, "vslstat.dat", 4, "Too many open files");
  EXPECT_EQ(run.Run({"-A"}), 4);
  ASSERT_FALSE(run.console().error_lines().empty());
  EXPECT_EQ(run.console().error_lines().back(), "While looking up vslstat.dat: Too many open files");
  // The stop for a missing KVDATA.DAT says "not located". Its absence shows that the run ended on
  // the failed lookup and did not mistake it for a missing game.
  EXPECT_EQ(run.console().Text().find("not located"), std::string::npos);
}

TEST(ManualClaims, ALinkedDataFileIsMendedWhereItPoints) {
  ASSERT_TRUE(ManualSays("other than the log file you name and the file that a data file's "
                         "symbolic link points to"));
  GameDir dir;
  dir.WriteBlankGame();
  ASSERT_TRUE(fs::create_directory(dir.PathOf("game")));
  ASSERT_TRUE(fs::create_directory(dir.PathOf("elsewhere")));
  for (const char* name : {"KVDATA.DAT", "VESSELS.DAT", "VASHTARI.DAT", "XENOS.DAT"}) {
    fs::rename(dir.PathOf(name), dir.PathOf(std::string("game/") + name));
  }
  fs::rename(dir.PathOf("game/KVDATA.DAT"), dir.PathOf("elsewhere/KVDATA.DAT"));
  // One record more than the 1702 that the file should hold: 1703 * 126 = 214578 bytes, which -B
  // has to trim to 214452.
  fs::resize_file(dir.PathOf("elsewhere/KVDATA.DAT"), 1703 * 126);
  // A relative target is resolved from the link's own folder, game, and not from the directory the
  // test runs in; hence the "../".
  fs::create_symlink("../elsewhere/KVDATA.DAT", dir.PathOf("game/KVDATA.DAT"));
  auto result = RunProcess(dir.PathOf("game"), ToolBinary(), {"-B"}, Output::kPipe);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The file outside the game's directory is the one trimmed; the link stays.
  EXPECT_TRUE(fs::is_symlink(dir.PathOf("game/KVDATA.DAT")));
  // Checked together with the link: a tool that wrote a new file and renamed it over the name
  // would replace the link with a plain file and leave this one at 1703 records.
  EXPECT_EQ(fs::file_size(dir.PathOf("elsewhere/KVDATA.DAT")), 1702u * 126);
}

TEST(FormatPage, SaysWhatTheLastOnWindowDoesAtTheWrap) {
  ASSERT_TRUE(Says("docs/FORMAT.md", "a `Last_On` of 32667, 101 days back on the 16-bit count, is "
                                     "above −32768 and becomes yesterday, 32767, not today − 100 "
                                     "(32668)"));
  // Today is -32768, so yesterday, -32769, wraps to 32767, and today - 100, -32868, wraps to
  // 32668. The first two cases are neighbours on either side of the window's edge, where an error
  // of one day would show.
  const std::pair<std::int16_t, std::int16_t> cases[] = {
      {32667, 32767},   // 101 days back on the 16-bit count, above today: ahead
      {32668, 32668},   // 100 days back: in the window
      {-32768, -32768},  // today stays today
  };
  for (const auto& [last_on, after] : cases) {
    GameDir dir;
    dir.WriteBlankGame();
    Bytes player = dir.ReadRecord(kMainFile, 2);
    // The day is stored low byte first: 32667 is 0x7F9B, so byte 84 gets 0x9B and byte 85 gets
    // 0x7F.
    player[84] = static_cast<std::uint8_t>(last_on & 0xFF);
    player[85] = static_cast<std::uint8_t>((last_on >> 8) & 0xFF);
    dir.WriteRecord(kMainFile, 2, player);
    ToolRun run(dir);
    // The clock has to be set before the run, since the expected values hold only for this day.
    run.clock().Set({2077, 9, 18, 9, 15, 2});  // day -32768
    ASSERT_EQ(run.Run({"-P"}), 0);
    player = dir.ReadRecord(kMainFile, 2);
    // The cast restores the sign: bytes 0x00 and 0x80 join to 32768 as an int, and only as 16 bits
    // do they read -32768 again.
    EXPECT_EQ(static_cast<std::int16_t>(player[84] | (player[85] << 8)), after) << last_on;
  }
}

TEST(ZipReadme, TellsWhatABareRunDoesAndGivesWindowsItsOwnWords) {
  const std::string readme = "packaging/README.TXT";
  ASSERT_TRUE(Says(readme, "A bare \"kvmedic\", \"kvmedic /?\" and a double-click on kvmedic.exe "
                           "in the game's folder show the usage screen only after the start-up: "
                           "they delete the game's ship status file vslstat.dat and rewrite "
                           "record 0 of KVDATA.DAT"));
  ASSERT_TRUE(Says("README.md", "erases the ship status file vslstat.dat and rewrites"));
  // These are only looked up in the README, not run.
  for (const char* words : {"%ERRORLEVEL%", "9009", "KVNIGHT.CMD", "attrib +r KVDATA.DAT",
                            "attrib -r KVDATA.DAT", "copy kvmedic-backup\\"}) {
    EXPECT_TRUE(Says(readme, words)) << words;
  }
  // The bare run and /? change both; -H neither.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"/?"}, {"-H"}}) {
    GameDir dir;
    dir.WriteBlankGame();  // its settings hold 0
    dir.WriteFile("vslstat.dat", Bytes{1});
    const Bytes before = dir.ReadFile("KVDATA.DAT");
    auto result = RunProcess(dir.path(), ToolBinary(), arguments, Output::kPipe);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("Usage:  KVMEDIC"), std::string::npos);
    // The bare run has no first argument, so empty() must be tested before arguments[0] is read.
    const bool changes = arguments.empty() || arguments[0] != "-H";
    EXPECT_EQ(dir.Exists("vslstat.dat"), !changes) << ::testing::PrintToString(arguments);
    // The bytes can differ only because the blank game's settings hold 0 and get their defaults;
    // with settled settings, a start-up leaves the file alone.
    EXPECT_EQ(dir.ReadFile("KVDATA.DAT") != before, changes) << ::testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace kv
