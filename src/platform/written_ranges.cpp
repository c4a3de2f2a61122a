/*
 * Keeps written bytes in a map of ranges keyed by offset, and merges on each write so that no two
 * ranges overlap or touch. Overlay, Covers and Cut rely on that: of the ranges that start at or
 * before an offset only the nearest can reach it, so one step back in the map is enough.
 */
#include "platform/written_ranges.h"

#include <algorithm>
#include <iterator>

namespace kv {

namespace {

std::uint64_t EndOf(const std::pair<const std::uint64_t, std::vector<std::uint8_t>>& range) {
  return range.first + range.second.size();
}

}  // namespace

void WrittenRanges::Write(std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (data.empty()) return;
  const std::uint64_t end = offset + data.size();
  // The ranges that overlap or touch the new bytes: [first, last).
  auto first = ranges_.upper_bound(offset);
  // The comparison takes in a range that ends exactly at the offset: with 4 bytes held at 10, a
  // write at 14 extends that range.
  if (first != ranges_.begin() && EndOf(*std::prev(first)) >= offset) --first;
  auto last = first;
  std::uint64_t merged_end = end;
  while (last != ranges_.end() && last->first <= end) {
    merged_end = std::max(merged_end, EndOf(*last));
    ++last;
  }

  if (first != last && first->first <= offset) {
    // Grows the first range in place: bytes written in order are appended.
    std::vector<std::uint8_t>& bytes = first->second;
    const std::uint64_t begin = first->first;
    bytes.resize(merged_end - begin);
    for (auto it = std::next(first); it != last; ++it) {
      std::copy(it->second.begin(), it->second.end(), bytes.begin() + static_cast<std::ptrdiff_t>(it->first - begin));
    }
    // Copied after the older ranges, so that the new bytes win where they overlap.
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset - begin));
    ranges_.erase(std::next(first), last);
    return;
  }
  // Here every merged range starts past the offset, so the new range takes the offset as its key.
  std::vector<std::uint8_t> bytes(merged_end - offset);
  for (auto it = first; it != last; ++it) {
    std::copy(it->second.begin(), it->second.end(), bytes.begin() + static_cast<std::ptrdiff_t>(it->first - offset));
  }
  std::copy(data.begin(), data.end(), bytes.begin());
  ranges_.erase(first, last);
  ranges_.emplace(offset, std::move(bytes));
}

void WrittenRanges::Overlay(std::uint64_t offset, std::span<std::uint8_t> out) const {
  const std::uint64_t end = offset + out.size();
  auto it = ranges_.upper_bound(offset);
  if (it != ranges_.begin()) --it;
  for (; it != ranges_.end() && it->first < end; ++it) {
    const std::uint64_t from = std::max(offset, it->first);
    const std::uint64_t to = std::min(end, EndOf(*it));
    // The range stepped back to may end before the offset.
    if (from >= to) continue;
    std::copy_n(it->second.begin() + static_cast<std::ptrdiff_t>(from - it->first), to - from,
                out.begin() + static_cast<std::ptrdiff_t>(from - offset));
  }
}

bool WrittenRanges::Covers(std::uint64_t offset, std::uint64_t size) const {
  if (size == 0) return true;
  auto it = ranges_.upper_bound(offset);
  if (it == ranges_.begin()) return false;
  --it;
  return EndOf(*it) >= offset + size;  // ranges never touch: one must hold it all
}

void WrittenRanges::Cut(std::uint64_t length) {
  ranges_.erase(ranges_.lower_bound(length), ranges_.end());
  if (ranges_.empty()) return;
  auto last = std::prev(ranges_.end());
  // What is left starts below the length, so the range keeps at least one byte: 10 bytes at 10,
  // cut to 15, keep 5.
  if (EndOf(*last) > length) last->second.resize(length - last->first);
}

std::uint64_t WrittenRanges::BytesHeld() const {
  std::uint64_t held = 0;
  for (const auto& range : ranges_) held += range.second.size();
  return held;
}

}  // namespace kv
