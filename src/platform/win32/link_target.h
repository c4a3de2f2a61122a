// Where a symbolic link on Windows leads, read from its reparse data (the
// bytes FSCTL_GET_REPARSE_POINT gives), as a name of the tool's own form:
// folders with "/", relative to the game's directory or absolute.
#ifndef KVMEDIC_PLATFORM_WIN32_LINK_TARGET_H_
#define KVMEDIC_PLATFORM_WIN32_LINK_TARGET_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv {

enum class LinkData {
  kLink,       // a symbolic link or a junction: the target is given
  kNoLink,     // another kind of reparse point (a deduplicated or cloud file)
  kMalformed,  // names that lie outside the data
};

// What the reparse data `data` of the name `link` says; for a link, the name
// it leads to in `target`. A relative link's target is relative to the folder
// that holds the link.
LinkData LinkTargetOf(std::span<const std::uint8_t> data, const std::string& link,
                      std::string* target);

// The tool's name for an absolute name as the system keeps it in a link:
// "\??\C:\games\KVDATA.DAT" and "\\?\C:\games\KVDATA.DAT" are
// "C:/games/KVDATA.DAT", "\??\UNC\server\share\KVDATA.DAT" is
// "//server/share/KVDATA.DAT"; any other name keeps its letters, with "/"
// for "\".
std::string ToolNameOfSystemPath(std::wstring_view path);

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_WIN32_LINK_TARGET_H_
