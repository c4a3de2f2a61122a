/*
 * Checks the conversions between system dates, game date texts and day numbers, mostly against
 * fixed tables. The game's year is the system year plus 12, kept to two digits, and day 0 is
 * 01/01/00. Day numbers are signed 16-bit values, so dates late in the game century come out
 * negative.
 */
#include "database/calendar.h"

#include <gtest/gtest.h>

#include "output/number_text.h"

namespace kv {
namespace {

// Year 00 is a leap year, which puts 03/01/00 at 31 + 29 = 60. The year 99 lies at the end of the
// century, not before day 0: 12/31/99 is day 36524, and 36524 - 65536 = -29012.
TEST(DayNumberOf, MatchesTheTable) {
  struct Case {
    const char* text;
    int day;
  };
  const Case cases[] = {
      {"01/01/00", 0}, {"03/01/00", 60}, {"02/29/04", 1520},
      {"03/07/36", 13215}, {"12/31/99", -29012},
  };
  for (const Case& c : cases) EXPECT_EQ(DayNumberOf(c.text), c.day) << c.text;
}

// Midnight keeps hour 00 with AM and noon is 12 PM; from 13 on, 12 is taken off the hour.
TEST(TimeText, MatchesTheTable) {
  struct Case {
    int hour, minute, second;
    const char* text;
  };
  const Case cases[] = {
      {0, 5, 9, "00:05:09 AM"},   {11, 59, 59, "11:59:59 AM"},
      {12, 0, 0, "12:00:00 PM"},  {13, 30, 5, "01:30:05 PM"},
      {23, 59, 59, "11:59:59 PM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeText({2024, 1, 1, c.hour, c.minute, c.second}), c.text);
  }
}

TEST(GameDate, SystemDatesGiveTheirGameDateAndDay) {
  struct Case {
    int year, month, day;
    const char* text;
    int today;
  };
  const Case cases[] = {
      {2024, 3, 7, "03/07/36", 13215},
      {1987, 12, 31, "12/31/99", -29012},
      {1988, 1, 1, "01/01/00", 0},
      {1992, 2, 29, "02/29/04", 1520},
      // Past January 2038, where a 32-bit time_t ends.
      {2038, 1, 19, "01/19/50", 18281},
      {2041, 5, 17, "05/17/53", 19495},
      // The last day before the 16-bit day number wraps, and the first after.
      {2077, 9, 17, "09/17/89", 32767},
      {2077, 9, 18, "09/18/89", -32768},
  };
  for (const Case& c : cases) {
    std::string text = GameDateText({c.year, c.month, c.day, 0, 0, 0});
    EXPECT_EQ(text, c.text);
    // The day is taken from the text just made, so the two conversions must agree on what a
    // two-digit year means.
    EXPECT_EQ(DayNumberOf(text), c.today) << text;
  }
}

// 2088 + 12 = 2100 gives year 00 again, and 1980 + 12 = 1992 gives 92. Characters from position 6
// on are the year.
TEST(GameDate, SystemYearsWrapIntoTheGameCentury) {
  for (int year = 2088; year <= 2099; ++year) {
    std::string text = GameDateText({year, 1, 1, 0, 0, 0});
    EXPECT_EQ(IntOfText(text.substr(6)), year - 2088) << year;
  }
  for (int year = 1980; year <= 1987; ++year) {
    std::string text = GameDateText({year, 1, 1, 0, 0, 0});
    EXPECT_EQ(IntOfText(text.substr(6)), year + 12 - 1900) << year;
  }
}

TEST(Months, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_TRUE(IsLeapYear(2004));
  EXPECT_FALSE(IsLeapYear(2001));
  EXPECT_EQ(DaysInMonth(2, 2004), 29);
  EXPECT_EQ(DaysInMonth(2, 2001), 28);
  EXPECT_EQ(DaysInMonth(12, 2001), 31);
  // A month outside 1 to 12 has no days, rather than being an error.
  EXPECT_EQ(DaysInMonth(13, 2001), 0);
  EXPECT_EQ(DaysInMonth(0, 2001), 0);
  EXPECT_EQ(DaysBeforeMonth(1, 2004), 0);
  EXPECT_EQ(DaysBeforeMonth(3, 2004), 60);
  EXPECT_EQ(DaysBeforeMonth(3, 2001), 59);
}

// A sum that leaves the 16-bit range comes round at the other end, in both directions.
TEST(DaysAfter, WrapsInSixteenBits) {
  EXPECT_EQ(DaysAfter(-32768, -1), 32767);
  EXPECT_EQ(DaysAfter(10, -20), -10);
  EXPECT_EQ(DaysAfter(32767, 1), -32768);
}

}  // namespace
}  // namespace kv
