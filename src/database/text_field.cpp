/*
 * Checks length-prefixed text and shortens it in place by rewriting the length byte alone, leaving
 * the character bytes untouched.
 */
#include "database/text_field.h"

#include <algorithm>

namespace kv {

namespace {
constexpr std::uint8_t kHighestCleanCode = 125;
}

bool IsGarbageText(std::span<const std::uint8_t> chars) {
  return std::any_of(chars.begin(), chars.end(),
                     [](std::uint8_t c) { return c > kHighestCleanCode; });
}

std::size_t CutText(std::span<const std::uint8_t> chars, std::size_t limit) {
  std::size_t kept = 0;
  while (kept < limit && kept < chars.size() && chars[kept] <= kHighestCleanCode) {
    ++kept;
  }
  return kept;
}

bool MendTextField(std::span<std::uint8_t> field, std::size_t limit) {
  // `field` must hold at least its length byte; an empty span has no element 0.
  std::size_t length = field[0];
  std::span<const std::uint8_t> capacity = field.subspan(1);
  // No text is longer than its field, whatever limit the caller keeps.
  limit = std::min(limit, capacity.size());
  if (length <= limit && !IsGarbageText(capacity.first(length))) return false;
  // Capping at the old length keeps filler out: length 5 with code 200 at index 3 becomes 3.
  field[0] = static_cast<std::uint8_t>(CutText(capacity, std::min(length, limit)));
  return true;
}

}  // namespace kv
