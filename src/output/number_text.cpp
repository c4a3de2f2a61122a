/*
 * Formats numbers as text and reads them back leniently: text without a leading number gives 0,
 * not an error.
 */
#include "output/number_text.h"

namespace kv {

std::string NumberText(std::int16_t value) { return std::to_string(value); }

std::string TwoDigits(std::string_view text) {
  if (text.size() > 2) return std::string(text.substr(text.size() - 2));
  if (text.size() == 1) return std::string{'0', text[0]};
  return std::string(text);
}

int IntOfText(std::string_view text) {
  // A character that cannot continue the number cuts the text before it.
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  std::size_t digits = end;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == digits) return 0;
  int value = 0;
  // Stopping after nine significant digits keeps `value` within a 32-bit int: "12345678901" reads
  // as 123456789, the rest dropped.
  for (std::size_t i = digits; i < end && value < 100000000; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -value : value;
}

}  // namespace kv
