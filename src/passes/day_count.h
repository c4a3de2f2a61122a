// The day count of the date reset, read from the text of its parameter.
#ifndef KVMEDIC_PASSES_DAY_COUNT_H_
#define KVMEDIC_PASSES_DAY_COUNT_H_

#include <cstdint>
#include <string_view>

namespace kv {

// `text` read as one whole number: leading blanks, an optional sign, then
// decimal digits or "$" and hexadecimal digits. An empty text, any other
// character, or a number that does not fit in 32 bits reads as 0.
std::int32_t ReadWholeNumber(std::string_view text);

// The days the date reset goes back for `parameter` (such as "-C5"): its text
// from the third character on, of its first 160, read as a whole number; a
// count outside 1 to 100 becomes 1.
int DayCountOf(std::string_view parameter);

}  // namespace kv

#endif  // KVMEDIC_PASSES_DAY_COUNT_H_
