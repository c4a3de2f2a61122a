// The game's calendar: game dates run 12 years ahead of the system clock, are
// written with a two-digit year standing for 2000 to 2099, and are stored as
// signed 16-bit day numbers counted from 1 January 2000.
#ifndef KVMEDIC_DATABASE_CALENDAR_H_
#define KVMEDIC_DATABASE_CALENDAR_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace kv {

using DayNumber = std::int16_t;

// `day` moved by `count` days, reduced to 16 bits like every day number.
DayNumber DaysAfter(DayNumber day, int count);

// The decimal text of a signed 16-bit value: "-" when negative, no padding.
std::string NumberText(std::int16_t value);
// The text cut to its last two characters, or with a "0" in front of a single one.
std::string TwoDigits(std::string_view text);
// The leading decimal number of `text`; 0 when there is none.
int IntOfText(std::string_view text);

bool IsLeapYear(int year);
// 0 for a month outside 1 to 12.
int DaysInMonth(int month, int year);
int DaysBeforeMonth(int month, int year);
// The day number of a date text MM/DD/YY.
DayNumber DayNumberOf(std::string_view date_text);

// MM/DD/YY of the game date of `now`.
std::string GameDateText(const DateTime& now);
// hh:mm:ss AM or PM of `now`.
std::string TimeText(const DateTime& now);

}  // namespace kv

#endif  // KVMEDIC_DATABASE_CALENDAR_H_
