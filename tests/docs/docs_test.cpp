// The manual (docs/KVMEDIC.DOC) and the man page (docs/kvmedic.1): their form,
// that they quote the tool's own texts, and that an install ships them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "docs/doc_text.h"
#include "platform/file_operations.h"
#include "support/game_dir.h"
#include "support/process_run.h"
#include "support/program_path.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::GameDir;
using testing::Output;
using testing::ProgramPath;
using testing::ReadText;
using testing::SplitLines;
using testing::RunProcess;
using testing::ToolBinary;

const std::string kSourceDir = KVMEDIC_SOURCE_DIR;
// Globals in one source file are initialised from top to bottom, so kSourceDir has to stay above
// the two paths built from it.
const std::string kManual = kSourceDir + "/docs/KVMEDIC.DOC";
const std::string kManPage = kSourceDir + "/docs/kvmedic.1";

// The usage screen as the tool shows it in a pipe.
std::vector<std::string> UsageScreen() {
  // The tool runs in a scratch game directory that lives until this function returns. A wrong exit
  // code is recorded with EXPECT, so the function still returns what was printed and callers check
  // that it is not empty.
  GameDir dir;
  auto result = RunProcess(dir.path(), ToolBinary(), {"-H"}, Output::kPipe);
  EXPECT_EQ(result.exit_code, 0);
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(result.out)) {
    // Blank lines are dropped because the callers look at each line on its own, and a blank one
    // would have to be found in the manual as an indented blank line.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The lines of the manual's section whose heading starts with `heading`,
// up to the next heading (a line underlined with dashes).
std::vector<std::string> ManualSection(const std::string& heading) {
  std::vector<std::string> lines = SplitLines(ReadText(kManual));
  std::vector<std::string> section;
  bool inside = false;
  // Each step looks at the line after the current one, so the loop stops one short of the end and
  // the last line is added after it. An empty manual skips the loop and leaves `inside` false, so
  // back() is never called on an empty vector.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    // find_first_not_of also gives npos for an empty line, so the underline must be tested for
    // emptiness as well, or text followed by a blank line would count as a heading.
    bool is_heading = !lines[i].empty() && lines[i + 1].find_first_not_of('-') ==
                                               std::string::npos && !lines[i + 1].empty();
    if (is_heading) {
      // This is a prefix test at position 0. It runs for each heading, so the next one that does
      // not match ends the section.
      inside = lines[i].rfind(heading, 0) == 0;
      // Steps over the underline, which would otherwise land in the section as text.
      ++i;
      continue;
    }
    if (inside) section.push_back(lines[i]);
  }
  if (inside) section.push_back(lines.back());
  return section;
}

TEST(Manual, IsPlainAsciiWithCrLfLineEnds) {
  std::string text = ReadText(kManual);
  ASSERT_FALSE(text.empty()) << kManual;
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte above 127 would be negative and the failure message would show
    // the wrong number.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      // The two branches check the pair from both sides: a CR needs an LF after it, and an LF
      // needs a CR before it. Other control characters, tabs included, fall through to the last
      // branch and fail.
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "CR without LF, line " << line;
    } else if (c == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "LF without CR, line " << line;
      ++line;
    } else {
      ASSERT_TRUE(c >= 32 && c <= 126) << "byte " << int(c) << " on line " << line;
    }
  }
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line has no line end";
}

TEST(Manual, ContentsListTheSectionsInOrder) {
  std::vector<std::string> lines = SplitLines(ReadText(kManual));
  std::vector<std::string> listed;
  std::vector<std::string> headings;
  // The optional blank lets one-digit numbers line up with two-digit ones. It stays outside the
  // group, so " 1. Name" is compared as "1. Name".
  const std::regex kListed(R"( ?(\d+\. .*))");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    bool underlined = !lines[i].empty() && !lines[i + 1].empty() &&
                      lines[i + 1].find_first_not_of('-') == std::string::npos;
    std::smatch entry;
    if (underlined) {
      // Entries count only until the first underlined line, so the contents list must stand above
      // it. Numbered lines in the body are then not taken for entries.
      headings.push_back(lines[i]);
    } else if (headings.empty() && std::regex_match(lines[i], entry, kListed)) {
      listed.push_back(entry[1].str());
    }
  }
  // Without this floor, two empty lists would compare equal and the test would pass.
  EXPECT_GE(listed.size(), 12u);
  EXPECT_EQ(listed, headings);
}

TEST(ManPage, PassesTheFormattersChecks) {
  struct Checker {
    const char* program;
    std::vector<std::string> arguments;
  };
  const Checker kCheckers[] = {
      {"groff", {"-man", "-ww", "-z", kManPage}},
      {"mandoc", {"-T", "lint", kManPage}},
  };
  int checked = 0;
  for (const Checker& checker : kCheckers) {
    std::string program = ProgramPath(checker.program);
    if (program.empty()) continue;
    auto result = RunProcess(kSourceDir, program, checker.arguments, Output::kPipe);
    EXPECT_EQ(result.exit_code, 0) << checker.program;
    // A formatter can print warnings and still exit with 0, so its output must be empty too. With
    // -z groff prints no formatted page, which leaves only its messages.
    EXPECT_EQ(result.out + result.err, "") << checker.program;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "neither groff nor mandoc is installed";
}

TEST(Manual, QuotesTheUsageScreenAsTheToolShowsIt) {
  std::string manual = ReadText(kManual);
  std::vector<std::string> usage = UsageScreen();
  ASSERT_FALSE(usage.empty());
  for (const std::string& line : usage) {
    // The manual is searched as raw text, CR LF included. The line ends on both sides make this a
    // whole-line match, so a usage line that is only part of a longer line does not count.
    EXPECT_NE(manual.find("\r\n  " + line + "\r\n"), std::string::npos) << line;
  }
}

TEST(Docs, DescribeEverySwitchOfTheUsageScreen) {
  std::string man_page = ReadText(kManPage);
  std::vector<std::string> switches = ManualSection("4. The switches");
  ASSERT_FALSE(switches.empty());
  std::set<char> letters;
  const std::regex kSwitch("-([A-Z])");
  for (const std::string& line : UsageScreen()) {
    if (line.find("  -") != 0) continue;  // the option lines only
    for (std::sregex_iterator it(line.begin(), line.end(), kSwitch), end; it != end; ++it) {
      letters.insert((*it)[1].str()[0]);
    }
  }
  ASSERT_FALSE(letters.empty());
  for (char letter : letters) {
    std::string dash_letter = std::string("-") + letter;
    bool in_manual = std::any_of(switches.begin(), switches.end(), [&](const std::string& l) {
      // An entry starts in the first column, and a prefix is enough: "-Cx  Date reset." counts for
      // "-C".
      return l.rfind(dash_letter, 0) == 0;
    });
    EXPECT_TRUE(in_manual) << dash_letter << " has no entry in the manual";
    // The escapes reduce in two steps: four backslashes in the source are two in the pattern,
    // which match the single one of the page's "\-". For H this finds a ".TP" line followed by ".B
    // \-H", ".BI \-H" or ".BR \-H".
    std::regex entry("\n\\.TP\n\\.B[IR]? \\\\-" + std::string(1, letter));
    EXPECT_TRUE(std::regex_search(man_page, entry)) << dash_letter << " has no entry in the man page";
  }
}

TEST(Docs, UsageScreenListsEverySwitchTheManualDescribes) {
  std::set<std::string> on_screen;
  const std::regex kSwitch("-([A-Z])");
  for (const std::string& line : UsageScreen()) {
    for (std::sregex_iterator it(line.begin(), line.end(), kSwitch), end; it != end; ++it) {
      // Stores the whole match, dash included, the same form as the first group of kEntry below.
      // Unlike the test above, this one takes switches from all the lines of the screen, not just
      // the option lines.
      on_screen.insert(it->str());
    }
  }
  int described = 0;
  const std::regex kEntry("^(-[A-Z])[a-z]*  ");  // "-H  Help.", "-Cx  Date reset."
  for (const std::string& line : ManualSection("4. The switches")) {
    std::smatch entry;
    if (!std::regex_search(line, entry, kEntry)) continue;
    ++described;
    EXPECT_EQ(on_screen.count(entry[1].str()), 1u)
        << entry[1].str() << " has an entry in the manual but not on the usage screen";
  }
  EXPECT_GE(described, 14);
}

// Every string constant of the tool's sources.
std::set<std::string> SourceLiterals(const std::string& folder) {
  std::set<std::string> literals;
  // A backslash is taken together with the character after it, so an escaped quote does not end
  // the literal. Escapes are kept as written in the source, not decoded.
  const std::regex kLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"");
  for (const auto& entry : fs::recursive_directory_iterator(kSourceDir + "/" + folder)) {
    if (!entry.is_regular_file()) continue;
    std::string text = ReadText(entry.path().string());
    for (std::sregex_iterator it(text.begin(), text.end(), kLiteral), end; it != end; ++it) {
      literals.insert((*it)[1].str());
    }
  }
  return literals;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The report lines listed in the manual's last section, each as the texts
// that surround its numbers: "Invalid port #P in sector" is "Invalid port #"
// and " in sector".
std::vector<std::vector<std::string>> ListedReportLines() {
  std::vector<std::vector<std::string>> listed;
  for (const std::string& line : ManualSection("12. Every report line")) {
    // An entry is indented by exactly two blanks; deeper lines are skipped. The length test comes
    // first so that line[2] exists.
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
    // The message runs to the next pair of blanks. For "  Invalid port #P in sector  " that pair
    // is at 27, so 25 characters are taken. Without one, find gives npos and substr takes the rest
    // of the line.
    std::string message = line.substr(2, line.find("  ", 2) - 2);
    std::vector<std::string> parts;
    std::size_t number;
    while ((number = message.find("#P")) != std::string::npos) {
      // In "Invalid port #P in sector" the "#P" is at 13: the part is the first 14 characters, "#"
      // included, and the rest starts at 15, past the "P".
      parts.push_back(message.substr(0, number + 1));
      message = message.substr(number + 2);
    }
    // The remainder is added even when it is empty, so each entry has at least one part and
    // front() is valid in the test below.
    parts.push_back(message);
    listed.push_back(parts);
  }
  return listed;
}

TEST(Manual, ListsEveryRepairLineOfTheToolAndNoOther) {
  std::set<std::string> literals = SourceLiterals("src");
  std::vector<std::vector<std::string>> listed = ListedReportLines();
  ASSERT_FALSE(listed.empty());
  std::set<std::string> first_parts;
  for (const auto& parts : listed) {
    first_parts.insert(parts.front());
    for (const std::string& part : parts) {
      EXPECT_TRUE(literals.count(part) + literals.count(part + " ") > 0)
          << "the manual lists \"" << part << "\", which the tool never writes";
    }
  }
  // The other way round: every repair line of the passes (a text that ends
  // where a player, sector, port, planet, trader or record number follows).
  const std::regex kRepairLine("[^ ].*(#|sector )");
  for (const std::string& literal : SourceLiterals("src/passes")) {
    // The whole literal must match, so one that starts with a blank, such as " in sector ", is
    // passed over as the middle of a line.
    if (!std::regex_match(literal, kRepairLine)) continue;
    EXPECT_EQ(first_parts.count(TrimRight(literal)), 1u)
        << "\"" << literal << "\" is missing from the manual's list of report lines";
  }
}

TEST(Manual, ListsTheOperationsOfTheErrorLineAsTheToolNamesThem) {
  // What the tool names: each operation, with " to NAME" where it names two.
  std::set<std::string> named;
  for (const FileOperation* operation : kFileOperations) {
    named.insert(ActionText(*operation, "NAME", "NAME"));
  }
  // The manual's list: "  renaming NAME to NAME", "  flushing the game directory".
  std::set<std::string> listed;
  bool game_directory = false;
  const std::regex kListed(R"(  ([a-z][a-z ]*? NAME( to NAME)?))");
  for (const std::string& line : ManualSection("7. Exit codes")) {
    std::smatch entry;
    if (std::regex_match(line, entry, kListed)) listed.insert(entry[1].str());
    // This entry has no NAME for kListed to match, so it is compared apart as a whole line.
    if (line == "  " + ActionText(kFlushing, kGameDirectoryName)) game_directory = true;
  }
  // Comparing the sets catches a missing entry as well as an extra one, while order and repeats in
  // the manual do not matter.
  EXPECT_EQ(listed, named);
  EXPECT_TRUE(game_directory) << "the manual does not list \"flushing the game directory\"";
}

TEST(Install, PutsTheToolTheManPageAndTheManualUnderThePrefix) {
  GameDir prefix;
  auto result = RunProcess(prefix.path(), KVMEDIC_CMAKE_COMMAND,
                           {"--install", KVMEDIC_BUILD_DIR, "--prefix", prefix.path()},
                           Output::kPipe);
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  struct Installed {
    std::string path;
    std::string source;  // what it must be a copy of, or empty
  };
  const Installed kInstalled[] = {
      {"bin/kvmedic", ""},
      {"share/man/man1/kvmedic.1", kManPage},
      {"share/doc/kvmedic/KVMEDIC.DOC", kManual},
      {"lib/kvmedic/kvmedic-nightly", ""},
      {"lib/systemd/system/kvmedic@.service", ""},
      {"lib/systemd/system/kvmedic@.timer", kSourceDir + "/packaging/kvmedic@.timer"},
  };
  for (const Installed& file : kInstalled) {
    std::string path = prefix.PathOf(file.path);
    ASSERT_TRUE(fs::is_regular_file(path)) << file.path;
    if (!file.source.empty()) {
      EXPECT_EQ(ReadText(path), ReadText(file.source)) << file.path;
    }
  }
  for (const char* program : {"bin/kvmedic", "lib/kvmedic/kvmedic-nightly"}) {
    fs::perms perms = fs::status(prefix.PathOf(program)).permissions();
    // The mask asks for these bits and ignores further ones: 0775 passes, while 0644 stays 0644
    // and fails.
    EXPECT_EQ(perms & fs::perms(0755), fs::perms(0755)) << program;
  }
  // The nightly job and its service name the installed tool and job by the
  // paths the install gave them, and no placeholder is left.
  std::string nightly = ReadText(prefix.PathOf("lib/kvmedic/kvmedic-nightly"));
  // The closing quote and line end make sure that the path stops there and is not just the start
  // of a longer one.
  EXPECT_NE(nightly.find("installed_tool='" + prefix.PathOf("bin/kvmedic") + "'\n"),
            std::string::npos);
  std::string service = ReadText(prefix.PathOf("lib/systemd/system/kvmedic@.service"));
  EXPECT_NE(service.find("\nExecStart=" + prefix.PathOf("lib/kvmedic/kvmedic-nightly") + " %f\n"),
            std::string::npos)
      << service;
  for (const std::string& text : {nightly, service}) {
    EXPECT_EQ(text.find("@KVMEDIC_"), std::string::npos);
  }
}

}  // namespace
}  // namespace kv
