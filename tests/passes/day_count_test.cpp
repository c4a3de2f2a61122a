/*
 * Feeds tables of text to ReadWholeNumber and DayCountOf and compares the numbers that come back.
 * Text that can't be read gives 0 from the first, and a count outside 1 to 100 gives 1 from the
 * second.
 */
#include "passes/day_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kv {
namespace {

TEST(ReadWholeNumber, ReadsDecimalAndHexadecimalNumbers) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"12", 12},          {"   12", 12},        {"+12", 12},
      {"-12", -12},        {"007", 7},          {"$1F", 31},
      {"$1f", 31},         {"-$10", -16},       {" $0A", 10},
      {"2147483647", 2147483647},               {"-2147483648", -2147483647 - 1},
      {"$7FFFFFFF", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadWholeNumber(c.text), c.value) << c.text;
}

// Some rows would give a believable number if they wrapped at 32 bits: 4294967301 is 2^32 + 5 and
// would read as 5.
TEST(ReadWholeNumber, MalformedOrOversizedTextReadsAsZero) {
  const char* const texts[] = {
      "",    "   ",  "-",     "+",   "$",    "-$",  "12 ", "1-2", "5x", "C5",
      "$G",  "0x10", "1.5",   "--1", "$-1",  "\t5",
      "2147483648", "-2147483649", "$80000000", "4294967301", "$100000005",
      "99999999999999999999999",
  };
  for (const char* text : texts) EXPECT_EQ(ReadWholeNumber(text), 0) << '"' << text << '"';
}

TEST(DayCountOf, ReadsFromTheThirdCharacterAndFallsBackToOne) {
  struct Case {
    std::string parameter;
    int days;
  };
  // -C$65 is 101 days, one past the highest count kept, so it gives 1. In the last two rows, 157
  // zeros put the 5 at character 160; one zero more pushes it out, which leaves 0 and so 1.
  const Case cases[] = {
      {"-C5", 5},       {"-c7", 7},      {"-C100", 100},   {"-C  42", 42},
      {"-C+9", 9},      {"-C$10", 16},   {"-C$64", 100},   {"-C1", 1},
      {"-C101", 1},     {"-C$65", 1},    {"-C0", 1},       {"-C-3", 1},
      {"-C", 1},        {"-C5x", 1},     {"x-C5", 1},      {"-C65537", 1},
      {"-C4294967301", 1},               {"1", 1},         {"", 1},
      // Only the first 160 characters of the parameter count.
      {"-C" + std::string(157, '0') + "5", 5},
      {"-C" + std::string(158, '0') + "5", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DayCountOf(c.parameter), c.days) << c.parameter;
}

}  // namespace
}  // namespace kv
