// The tool's text is UTF-8 on Windows, the system's calls take UTF-16: the
// two conversions between them.
#ifndef KVMEDIC_PLATFORM_WIN32_WIDE_TEXT_H_
#define KVMEDIC_PLATFORM_WIN32_WIDE_TEXT_H_

#include <string>
#include <string_view>

namespace kv {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring WideOf(std::string_view utf8);
std::string Utf8Of(std::wstring_view wide);

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_WIN32_WIDE_TEXT_H_
