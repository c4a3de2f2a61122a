// Numbers as the report lines and the game's date texts write and read them.
#ifndef KVMEDIC_OUTPUT_NUMBER_TEXT_H_
#define KVMEDIC_OUTPUT_NUMBER_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// The decimal text of a signed 16-bit value: "-" when negative, no padding.
std::string NumberText(std::int16_t value);
// The text cut to its last two characters, or with a "0" in front of a single one.
std::string TwoDigits(std::string_view text);
// The leading decimal number of `text`; 0 when there is none.
int IntOfText(std::string_view text);

}  // namespace kv

#endif  // KVMEDIC_OUTPUT_NUMBER_TEXT_H_
