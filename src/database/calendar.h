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
