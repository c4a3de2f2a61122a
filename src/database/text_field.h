// The text fields of the records: a length byte, then the characters. Only
// the first `length` characters count; the bytes behind them are filler that
// is never interpreted and always written back as it was.
#ifndef KVMEDIC_DATABASE_TEXT_FIELD_H_
#define KVMEDIC_DATABASE_TEXT_FIELD_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv {

// True when one of `chars` has a code above 125; false for the empty text.
bool IsGarbageText(std::span<const std::uint8_t> chars);

// The length of the longest leading part of `chars` that holds no code above
// 125 and is at most `limit` characters long.
std::size_t CutText(std::span<const std::uint8_t> chars, std::size_t limit);

// Mends a whole text field (length byte and character bytes): when its length
// is above `limit`, or else one of its characters is above 125, the length
// byte is set to the CutText length (the kept characters are already in
// place). Returns whether the field was cut. The length is tested first, so no
// byte outside the field is examined; a limit above the field's capacity
// counts as the capacity.
bool MendTextField(std::span<std::uint8_t> field, std::size_t limit);

}  // namespace kv

#endif  // KVMEDIC_DATABASE_TEXT_FIELD_H_
