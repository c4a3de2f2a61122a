// Small writers the sample universe shares: noise for the bytes the game owns,
// and texts stored the way the game stores them.
#ifndef KVMEDIC_TOOLS_SAMPLE_RECORD_FILL_H_
#define KVMEDIC_TOOLS_SAMPLE_RECORD_FILL_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "sample/random.h"

namespace kv::sample {

// Every byte random: what a record holds before its fields are set.
inline void FillNoise(std::span<std::uint8_t> bytes, Random& random) {
  for (std::uint8_t& b : bytes) b = random.Byte();
}

// Stores `text` in a text field (length byte, then characters), at most
// `limit` characters; the filler behind it keeps its bytes.
inline void SetText(std::span<std::uint8_t> field, std::string_view text, std::size_t limit) {
  const std::size_t length = std::min({text.size(), limit, field.size() - 1});
  field[0] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, field.begin() + 1);
}

}  // namespace kv::sample

#endif  // KVMEDIC_TOOLS_SAMPLE_RECORD_FILL_H_
