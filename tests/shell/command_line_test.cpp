/*
 * Checks how arguments are cut into parameters and how a switch is then found in one, as a dash
 * with its letter right behind it. The functions take plain strings, so no game folder is needed.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

TEST(SplitParameters, SplitsAtEveryCharacterOfCode32OrBelow) {
  // Neither runs of blanks nor an empty argument leave an empty parameter. The byte 0xc3 is
  // negative where char is signed, yet must not count as 32 or below.
  EXPECT_EQ(SplitParameters({"-A\t-B", "x\x01y", "  -P  ", "", "\x7f\xc3"}),
            (std::vector<std::string>{"-A", "-B", "x", "y", "-P", "\x7f\xc3"}));
}

TEST(SplitParameters, KeepsQuotesAndBackslashesAsText) {
  EXPECT_EQ(SplitParameters({"\"-O a.log\"", "-C\\5"}),
            (std::vector<std::string>{"\"-O", "a.log\"", "-C\\5"}));
}

TEST(HoldsSwitch, ADashAndTheLetterInEitherCaseAnywhereInTheParameter) {
  struct Case {
    const char* parameter;
    char letter;
    bool holds;
  };
  // "--d" contains "-d" and still holds no switch, so long options cannot start a pass.
  const Case cases[] = {
      {"-D", 'D', true},       {"-d", 'D', true},      {"x-dy", 'D', true},
      {"-Olog-T.txt", 'T', true}, {"D", 'D', false},   {"-DS", 'S', false},
      {"/D", 'D', false},      {"--d", 'D', false},    {"--help", 'H', false},
      {"-", 'D', false},       {"", 'D', false},       {"-E-e", 'E', true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HoldsSwitch(c.parameter, c.letter), c.holds) << c.parameter << " " << c.letter;
  }
}

TEST(HoldsAnySwitch, EverySwitchLetterOfTheToolAndNoOther) {
  for (char letter : kSwitchLetters) {
    EXPECT_TRUE(HoldsAnySwitch(std::string{'-', letter})) << letter;
  }
  for (const char* parameter : {"-G", "-x", "-1", "--version", "junk", "-"}) {
    EXPECT_FALSE(HoldsAnySwitch(parameter)) << parameter;
  }
}

}  // namespace
}  // namespace kv
