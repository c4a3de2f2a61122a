/*
 * Converts between dates and the game's day numbers, and formats the clock for display. A date
 * text becomes a day number by adding up whole years from 2000, then whole months, then days, and
 * the sum is reduced to 16 bits at the end. The functions share no state beyond the constant month
 * table.
 */
#include "database/calendar.h"

#include "output/number_text.h"

namespace kv {

namespace {

// Two decimal digits per month, January first.
constexpr std::string_view kMonthTable = "312831303130313130313031";

constexpr int kGameYearsAhead = 12;

}  // namespace

DayNumber DaysAfter(DayNumber day, int count) {
  // Wraps instead of saturating: 1 January 2090 is day 32873 and is stored as -32663.
  return static_cast<DayNumber>(static_cast<std::uint16_t>(day + count));
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int month, int year) {
  if (month < 1 || month > 12) return 0;
  // February is month 2, so its digits start at offset 2: "28", plus one in a leap year.
  int days = IntOfText(kMonthTable.substr(2 * (month - 1), 2));
  if (month == 2 && IsLeapYear(year)) ++days;
  return days;
}

int DaysBeforeMonth(int month, int year) {
  int total = 0;
  for (int m = 1; m < month; ++m) total += DaysInMonth(m, year);
  return total;
}

DayNumber DayNumberOf(std::string_view date_text) {
  auto part = [&](std::size_t from) {
    // A text too short for a part gives 0 for it; substr would throw if it started past the end.
    return from < date_text.size() ? IntOfText(date_text.substr(from, 2)) : 0;
  };
  int month = part(0);
  int day = part(3);
  int year = part(6) + 2000;
  // Reached only when the year part is negative.
  if (year < 2000) return 0;
  int total = 0;
  for (int y = 2000; y < year; ++y) total += IsLeapYear(y) ? 366 : 365;
  // For 03/01/04 this is 1461 days for 2000 to 2003, plus 60 for January and a leap February, plus
  // 1 - 1: day 1521.
  return DaysAfter(0, total + DaysBeforeMonth(month, year) + day - 1);
}

std::string GameDateText(const DateTime& now) {
  int game_year = (now.year + kGameYearsAhead) % 100;
  auto two = [](int v) { return TwoDigits(NumberText(static_cast<std::int16_t>(v))); };
  return two(now.month) + "/" + two(now.day) + "/" + two(game_year);
}

std::string TimeText(const DateTime& now) {
  std::string suffix = now.hour < 12 ? " AM" : " PM";
  // Midnight stays hour 0, so a quarter past it shows as 00:15 AM, while noon shows as 12 PM.
  int hour = now.hour > 12 ? now.hour - 12 : now.hour;
  auto two = [](int v) { return TwoDigits(NumberText(static_cast<std::int16_t>(v))); };
  return two(hour) + ":" + two(now.minute) + ":" + two(now.second) + suffix;
}

}  // namespace kv
