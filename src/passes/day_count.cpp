#include "passes/day_count.h"

#include <cstddef>
#include <limits>

namespace kv {

namespace {

constexpr std::size_t kParameterLimit = 160;
constexpr std::size_t kCountStart = 2;  // after the switch, such as "-C"
constexpr int kFewestDays = 1;
constexpr int kMostDays = 100;
constexpr int kFallbackDays = 1;

// The value of `c` as a digit of `base`, or -1.
int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

}  // namespace

std::int32_t ReadWholeNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  int base = 10;
  if (at < text.size() && text[at] == '$') {
    base = 16;
    ++at;
  }
  if (at == text.size()) return 0;  // no digit at all

  // The number must fit a signed 32-bit value, in either base, so that no
  // count wraps around into the range of sound ones.
  const std::uint64_t most =
      static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    int digit = DigitValue(text[at], base);
    if (digit < 0) return 0;
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (magnitude > most) return 0;
  }
  auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

int DayCountOf(std::string_view parameter) {
  parameter = parameter.substr(0, kParameterLimit);
  std::string_view count_text =
      parameter.size() > kCountStart ? parameter.substr(kCountStart) : std::string_view();
  std::int32_t days = ReadWholeNumber(count_text);
  if (days < kFewestDays || days > kMostDays) return kFallbackDays;
  return static_cast<int>(days);
}

}  // namespace kv
