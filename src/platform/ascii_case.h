// Names compared as a disk that ignores case compares them: ASCII letters
// only, so that no locale changes what matches.
#ifndef KVMEDIC_PLATFORM_ASCII_CASE_H_
#define KVMEDIC_PLATFORM_ASCII_CASE_H_

#include <algorithm>
#include <string_view>

namespace kv {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_ASCII_CASE_H_
