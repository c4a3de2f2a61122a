// What an operator sees: the built tool run in a real terminal (a tmux pane,
// read back with its colours), and the same runs in a pipe, where not one
// escape byte may appear.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/game_dir.h"
#include "support/process_run.h"
#include "support/program_path.h"

namespace kv {
namespace {

using testing::GameDir;
using testing::Output;
using testing::ProgramPath;
using testing::RunProcess;
using testing::ToolBinary;

// A character cell's colours as the terminal keeps them: ANSI colour numbers,
// 0 to 7 and 8 to 15 for the bright forms, -1 for the terminal's default.
struct Style {
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool operator==(const Style&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Style& style) {
  return out << "{fg " << style.foreground << ", bg " << style.background
             << (style.blink ? ", blinking}" : "}");
}

constexpr int kBlack = 0, kRed = 1, kGreen = 2, kLightGrey = 7, kLightCyan = 14,
              kWhite = 15;

const Style kWhiteOnBlack{kWhite, kBlack, false};
const Style kGreenOnBlack{kGreen, kBlack, false};
const Style kLightCyanOnBlack{kLightCyan, kBlack, false};
const Style kFirstBlock{kRed, kLightGrey, true};
const Style kSecondBlock{kLightGrey, kRed, true};

struct Cell {
  std::string glyph;  // one character, UTF-8
  Style style;
};
using ScreenLine = std::vector<Cell>;

// Applies one SGR sequence's parameters to `style`.
void ApplySgr(const std::string& parameters, Style* style) {
  std::vector<int> values;
  std::size_t start = 0;
  while (start <= parameters.size()) {
    std::size_t end = std::min(parameters.find(';', start), parameters.size());
    values.push_back(end > start ? std::stoi(parameters.substr(start, end - start)) : 0);
    start = end + 1;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    int v = values[i];
    if (v == 0) {
      *style = Style{};
    } else if (v == 5) {
      style->blink = true;
    } else if (v == 25) {
      style->blink = false;
    } else if (v >= 30 && v <= 37) {
      style->foreground = v - 30;
    } else if (v >= 90 && v <= 97) {
      style->foreground = v - 90 + 8;
    } else if (v == 39) {
      style->foreground = -1;
    } else if (v >= 40 && v <= 47) {
      style->background = v - 40;
    } else if (v >= 100 && v <= 107) {
      style->background = v - 100 + 8;
    } else if (v == 49) {
      style->background = -1;
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      (v == 38 ? style->foreground : style->background) = values[i + 2];
      i += 2;
    }
  }
}

// The pane as captured with its escape sequences, cut into lines of cells.
std::vector<ScreenLine> ParseScreen(const std::string& captured) {
  std::vector<ScreenLine> lines(1);
  Style style;
  for (std::size_t i = 0; i < captured.size();) {
    unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
      std::size_t end = captured.find_first_of(
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
      if (end == std::string::npos) break;
      if (captured[end] == 'm') ApplySgr(captured.substr(i + 2, end - i - 2), &style);
      i = end + 1;
    } else if (c == '\n') {
      lines.emplace_back();
      ++i;
    } else {
      std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      lines.back().push_back({captured.substr(i, length), style});
      i += length;
    }
  }
  return lines;
}

// The number of characters of a UTF-8 text.
std::size_t CellCount(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string TextOf(const ScreenLine& line) {
  std::string text;
  for (const Cell& cell : line) text += cell.glyph;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A tmux server of its own, with one pane running a shell, for one test.
class TmuxPane {
 public:
  explicit TmuxPane(std::string tmux) : tmux_(std::move(tmux)) {
    auto started = Tmux({"-f", "/dev/null", "new-session", "-d", "-s", "kv", "-x", "200",
                         "-y", "50", "/bin/sh"});
    EXPECT_EQ(started.exit_code, 0) << started.err;
  }
  ~TmuxPane() { Tmux({"kill-server"}); }

  // Runs the tool with `arguments` in `directory` and returns the pane, with
  // its colours, once the tool has ended.
  std::string RunTool(const std::string& directory, const std::vector<std::string>& arguments) {
    std::string command = "cd '" + directory + "' && '" + ToolBinary() + "'";
    for (const std::string& argument : arguments) command += " " + argument;
    command += "; '" + tmux_ + "' wait-for -S kv-done";
    Tmux({"send-keys", "-t", "kv", "-l", command});
    Tmux({"send-keys", "-t", "kv", "Enter"});
    Tmux({"wait-for", "kv-done"});  // the shell signals it once the tool has ended
    return Tmux({"capture-pane", "-t", "kv", "-e", "-p"}).out;
  }

 private:
  testing::ProcessResult Tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-S", socket_dir_.PathOf("tmux")});
    return RunProcess(socket_dir_.path(), tmux_, arguments, Output::kPipe);
  }

  std::string tmux_;
  GameDir socket_dir_;
};

// A stretch of a screen line in one style.
struct Segment {
  std::string text;
  Style style;
};

// One run of the tool and the lines an operator must see, as styled
// stretches; in a pipe each line is their text with the block shown as "!".
struct Scenario {
  const char* name;
  std::function<void(GameDir&)> prepare;
  std::vector<std::string> arguments;
  std::vector<std::vector<Segment>> lines;
  int exit_code = 0;
};

const std::vector<Segment> kTitle = {
    {"KVMEDIC", kWhiteOnBlack},
    {", The Korvane Database Medic - Version 0.98  04/05/92", kGreenOnBlack}};

std::vector<Segment> AttentionLine(const std::string& text) {
  return {{"\u2588", kFirstBlock}, {"\u2588", kSecondBlock}, {text, kLightCyanOnBlack}};
}

const Scenario kScenarios[] = {
    {"size check of a sound game",
     [](GameDir& dir) { dir.WriteBlankGame(); },
     {"-B"},
     {kTitle,
      {{"LOG-> VESSELS.DAT file is the correct size.", kWhiteOnBlack}},
      {{"LOG-> KVDATA.DAT file is the correct size.", kWhiteOnBlack}}}},
    {"size check without the ship file",
     [](GameDir& dir) {
       dir.WriteBlankGame();
       dir.Remove("VESSELS.DAT");
     },
     {"-B"},
     {kTitle,
      AttentionLine(" The Korvane supplemental Ship file (VESSELS.DAT) could not"),
      AttentionLine(" be found.  Make sure you attempt to run this utility from the same "
                    "directory"),
      AttentionLine(" that the Korvane data files are in.")},
     kFileNotFound},
    {"help outside the game",
     [](GameDir&) {},
     {"-H"},
     {kTitle,
      {{"Options Summary:  (Read the KVMEDIC.DOC for more details)", kGreenOnBlack}},
      {{"  -", kLightCyanOnBlack},
       {"A", kWhiteOnBlack},
       {"   Perform All Operations       -", kLightCyanOnBlack},
       {"P", kWhiteOnBlack},
       {"   Repair Players", kLightCyanOnBlack}}}},
};

std::string TextOf(const std::vector<Segment>& segments) {
  std::string text;
  for (const Segment& segment : segments) text += segment.text;
  return text;
}

// Checks that `screen` holds the line of `segments`, every character in its
// segment's colours (a blank's foreground cannot be seen, so only its
// background counts).
void ExpectLineShown(const std::vector<ScreenLine>& screen,
                     const std::vector<Segment>& segments) {
  std::string text = TextOf(segments);
  auto found = std::find_if(screen.begin(), screen.end(),
                            [&](const ScreenLine& line) { return TextOf(line) == text; });
  ASSERT_NE(found, screen.end()) << "not on the screen: " << text;
  std::size_t cell = 0;
  for (const Segment& segment : segments) {
    std::size_t end = cell + CellCount(segment.text);
    for (; cell < end; ++cell) {
      const Cell& shown = (*found)[cell];
      Style expected = segment.style;
      Style seen = shown.style;
      if (shown.glyph == " ") expected.foreground = seen.foreground;
      EXPECT_EQ(seen, expected) << "\"" << shown.glyph << "\" at " << cell << " of " << text;
    }
  }
}

TEST(Terminal, ShowsTheTitleAttentionAndReportLinesInTheirColours) {
  std::string tmux = ProgramPath("tmux");
  if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    GameDir dir;
    scenario.prepare(dir);
    TmuxPane pane(tmux);
    std::vector<ScreenLine> screen = ParseScreen(pane.RunTool(dir.path(), scenario.arguments));
    for (const auto& line : scenario.lines) ExpectLineShown(screen, line);
  }
}

TEST(Pipe, ShowsTheSameLinesWithoutOneEscapeByte) {
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    GameDir dir;
    scenario.prepare(dir);
    auto result = RunProcess(dir.path(), ToolBinary(), scenario.arguments, Output::kPipe);
    EXPECT_EQ(result.exit_code, scenario.exit_code) << result.err;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
    for (const auto& segments : scenario.lines) {
      std::string line = TextOf(segments);
      for (std::size_t block; (block = line.find("\u2588")) != std::string::npos;) {
        line.replace(block, std::string("\u2588").size(), "!");
      }
      EXPECT_NE(("\n" + result.out).find("\n" + line + "\n"), std::string::npos)
          << "not in the output: " << line << "\n" << result.out;
    }
  }
}

}  // namespace
}  // namespace kv
