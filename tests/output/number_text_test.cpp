/*
 * Pins down how numbers become text, how text is fitted to two characters, and how its leading
 * digits become a number again.
 */
#include "output/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kv {
namespace {

TEST(NumberText, IsSignedDecimalWithoutPadding) {
  EXPECT_EQ(NumberText(-32768), "-32768");
  EXPECT_EQ(NumberText(-5), "-5");
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(static_cast<std::int16_t>(0xFFFF)), "-1");
}

TEST(TwoDigits, CutsAndPads) {
  EXPECT_EQ(TwoDigits("7"), "07");
  // The last two characters stay, so 123 loses its leading 1.
  EXPECT_EQ(TwoDigits("123"), "23");
  EXPECT_EQ(TwoDigits(""), "");
  EXPECT_EQ(TwoDigits("12"), "12");
}

TEST(IntOfText, StopsAtTheFirstCharacterThatCannotContinue) {
  EXPECT_EQ(IntOfText("07"), 7);
  EXPECT_EQ(IntOfText("3/"), 3);
  EXPECT_EQ(IntOfText("x1"), 0);
  EXPECT_EQ(IntOfText(""), 0);
}

}  // namespace
}  // namespace kv
