#include "output/screen.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/recording_console.h"

namespace kv {
namespace {

using testing::RecordingConsole;

constexpr TextAttribute kWhiteOnBlack{15, 0, false};

class ScreenTest : public ::testing::Test {
 protected:
  // The attribute the character `c` was last shown in.
  TextAttribute AttributeOf(char c) const {
    for (auto it = console_.shown().rbegin(); it != console_.shown().rend(); ++it) {
      if (it->c == c) return it->attribute;
    }
    ADD_FAILURE() << "'" << c << "' was not shown";
    return {};
  }

  RecordingConsole console_;
  Screen screen_{console_};
};

TEST_F(ScreenTest, CodesSetColoursAsTheirTableSays) {
  struct Case {
    const char* text;  // ends in the letter X, whose colour is checked
    TextAttribute expected;
  };
  const Case cases[] = {
      {"~0X", {15, 0, false}}, {"~1X", {11, 0, false}}, {"~4X", {15, 1, false}},
      {"~5X", {2, 0, false}},  {"~6X", {12, 0, true}},  {"~AX", {8, 0, false}},
      {"~IX", {1, 7, false}},  {"~KX", {14, 1, false}}, {"~dX", {6, 0, false}},
      {"~qX", {9, 0, true}},   {"~rX", {9, 0, false}},  {"~hX", {7, 0, false}},
      // Background-only codes keep the foreground without its blink.
      {"~2~jX", {14, 4, false}}, {"~6~mX", {12, 1, false}},
      // Every code drops the background of the one before it.
      {"~m~1X", {11, 0, false}}, {"~2~7X", {14, 0, false}},
      // 8 adds a blink to the current colour; 9 swaps foreground and background.
      {"~2~8X", {14, 0, true}}, {"~C~9X", {0, 2, false}},
      // Unknown code characters keep the colour on black; codes are case-sensitive.
      {"~2~!X", {14, 0, false}}, {"~2~zX", {14, 0, false}},
  };
  for (const Case& c : cases) {
    screen_.ShowText(c.text);
    EXPECT_EQ(AttributeOf('X'), c.expected) << c.text;
  }
}

TEST_F(ScreenTest, BlinkAddedToABlinkingBlackWrapsModulo256) {
  // A foreground of 128 is not above 128, so the next code keeps it, and 8 then
  // adds 128 modulo 256, giving black without a blink.
  screen_.ShowText("~a~8~8X");
  EXPECT_EQ(screen_.fore_colour(), 0);
  EXPECT_EQ(AttributeOf('X'), (TextAttribute{0, 0, false}));
}

TEST_F(ScreenTest, TitleShowsItsFirstWordWhiteAndTheRestGreen) {
  screen_.SetWhiteOnBlack();
  screen_.ShowLine("KVMEDIC~5, The Korvane Database Medic - Version 0.98  04/05/92");
  const auto& shown = console_.shown();
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(shown[i].attribute, kWhiteOnBlack) << i;
  for (std::size_t i = 7; i < 60; ++i) {
    EXPECT_EQ(shown[i].attribute, (TextAttribute{2, 0, false})) << i;
  }
  EXPECT_EQ(console_.Text(),
            "KVMEDIC, The Korvane Database Medic - Version 0.98  04/05/92\r\n");
}

TEST_F(ScreenTest, CodeZWritesTwoAttentionBlocksThenTheTextInItsColour) {
  screen_.ShowLine("~Z~1 The main Korvane Data file (KVDATA.DAT) could not be found.");
  const auto& shown = console_.shown();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0].c, kFullBlock);
  EXPECT_EQ(shown[0].attribute, (TextAttribute{4, 7, true}));
  EXPECT_EQ(shown[1].c, kFullBlock);
  EXPECT_EQ(shown[1].attribute, (TextAttribute{7, 4, true}));
  EXPECT_EQ(shown[2].c, ' ');
  EXPECT_EQ(shown[2].attribute, (TextAttribute{11, 0, false}));
  screen_.ShowLine("next");
  EXPECT_EQ(AttributeOf('x'), kWhiteOnBlack);
}

TEST_F(ScreenTest, LineFeedResetsToWhiteOnBlack) {
  screen_.ShowText("~6a\nb");
  EXPECT_EQ(AttributeOf('a'), (TextAttribute{12, 0, true}));
  EXPECT_EQ(AttributeOf('\n'), kWhiteOnBlack);
  EXPECT_EQ(AttributeOf('b'), kWhiteOnBlack);
}

TEST_F(ScreenTest, ShowLineCutsTo160CharactersBeforeAndAfterTheLineEnd) {
  struct Case {
    std::size_t length;
    std::string ending;
  };
  const Case cases[] = {{158, "\r\n"}, {159, "\r"}, {160, ""}, {200, ""}};
  for (const Case& c : cases) {
    RecordingConsole console;
    Screen screen(console);
    screen.ShowLine(std::string(c.length, 'a'));
    std::size_t shown = std::min<std::size_t>(c.length, 160);
    EXPECT_EQ(console.Text(), std::string(shown, 'a') + c.ending) << c.length;
  }
}

TEST_F(ScreenTest, TildeAtTheEndShowsNothing) {
  screen_.ShowText("ab~");
  EXPECT_EQ(console_.Text(), "ab");
}

TEST_F(ScreenTest, FailedConsoleWriteIsAWriteError) {
  console_.FailWrites();
  try {
    screen_.ShowLine("x");
    FAIL() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), 101);
  }
}

}  // namespace
}  // namespace kv
