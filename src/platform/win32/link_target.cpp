#include "platform/win32/link_target.h"

#include <algorithm>

#include "platform/name_parts.h"
#include "platform/win32/wide_text.h"

namespace kv {

namespace {

// The tags of the two reparse points that are links (winnt.h).
constexpr std::uint32_t kSymbolicLinkTag = 0xA000000C;
constexpr std::uint32_t kJunctionTag = 0xA0000003;
// A symbolic link's flag for a target relative to the link's folder.
constexpr std::uint32_t kRelativeFlag = 1;

std::uint32_t ValueAt(std::span<const std::uint8_t> data, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{data[at + i]} << (8 * i);
  return value;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string WithSlashes(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

std::string ToolNameOfSystemPath(std::wstring_view path) {
  // The object manager's prefix (in links) and the long-path prefix (in
  // names the system gives back) both stand before a drive or "UNC\".
  if (StartsWith(path, L"\\??\\") || StartsWith(path, L"\\\\?\\")) {
    path.remove_prefix(4);
    if (StartsWith(path, L"UNC\\")) {
      path.remove_prefix(4);
      return "//" + WithSlashes(Utf8Of(path));
    }
  }
  return WithSlashes(Utf8Of(path));
}

LinkData LinkTargetOf(std::span<const std::uint8_t> data, const std::string& link,
                      std::string* target) {
  // The header: tag (4 bytes), length of the rest (2), reserved (2); then
  // the offsets and lengths in bytes of the substitute and the print name
  // (2 each), a symbolic link's flags (4), and the names, from `names`.
  if (data.size() < 8) return LinkData::kMalformed;
  const std::uint32_t tag = ValueAt(data, 0, 4);
  if (tag != kSymbolicLinkTag && tag != kJunctionTag) return LinkData::kNoLink;
  const std::size_t names = tag == kSymbolicLinkTag ? 20 : 16;
  if (data.size() < names) return LinkData::kMalformed;
  const std::size_t offset = ValueAt(data, 8, 2);
  const std::size_t length = ValueAt(data, 10, 2);
  const bool relative = tag == kSymbolicLinkTag && (ValueAt(data, 16, 4) & kRelativeFlag) != 0;
  if (length % 2 != 0 || names + offset + length > data.size()) return LinkData::kMalformed;
  std::wstring substitute(length / 2, L'\0');
  for (std::size_t i = 0; i < substitute.size(); ++i) {
    substitute[i] = static_cast<wchar_t>(ValueAt(data, names + offset + 2 * i, 2));
  }
  if (substitute.empty()) return LinkData::kMalformed;
  if (!relative) {
    *target = ToolNameOfSystemPath(substitute);
    return LinkData::kLink;
  }
  const std::string name = WithSlashes(Utf8Of(substitute));
  // "\name" is from the root of the link's drive, as the system reads it.
  *target = name[0] == '/' ? name : InFolder(FolderOf(link), name);
  return LinkData::kLink;
}

}  // namespace kv
