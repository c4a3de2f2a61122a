// The two lists a backup folder holds beside its copies, so that a restore
// can tell what the folder holds and whether each copy is still the one that
// was taken:
//   SHA256SUMS  one line per copy, "<SHA-256 in hex>  <name>", as sha256sum
//               writes it (so that "sha256sum -c SHA256SUMS" in the folder
//               checks the copies by hand), each after a comment line
//               "# <size in bytes> <name>" that sha256sum passes over;
//   CREATED     one line per data file that the run made because it was
//               missing: a restore removes it.
// A list is written whole under a temporary name, flushed and renamed into
// place before the change it describes, so that a folder never holds part of
// one.
#ifndef KVMEDIC_SAFEGUARDS_BACKUP_LISTS_H_
#define KVMEDIC_SAFEGUARDS_BACKUP_LISTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace kv {

// The ending of a backup's or a list's name while it is being written.
inline constexpr const char* kPartialBackupEnding = ".part";

inline constexpr const char* kSumsListName = "SHA256SUMS";
inline constexpr const char* kCreatedListName = "CREATED";

// One copy as SHA256SUMS lists it.
struct ListedCopy {
  std::string name;
  std::string digest;                  // 64 lower-case hex digits
  std::optional<std::uint64_t> size;   // none in a list made by hand
};

// The text of SHA256SUMS for `copies`, and of CREATED for `names`.
std::string SumsListText(const std::vector<ListedCopy>& copies);
std::string CreatedListText(const std::vector<std::string>& names);

// Reads SHA256SUMS: false, with the line that is wrong in `fault`, for a
// line that is neither an entry, a comment nor empty; an entry whose name
// holds a folder or whose digest is not 64 hex digits is wrong too.
bool ParseSumsList(std::string_view text, std::vector<ListedCopy>* copies, std::string* fault);
// Reads CREATED: one name a line; a name that holds a folder is wrong.
bool ParseCreatedList(std::string_view text, std::vector<std::string>* names, std::string* fault);

// Writes `text` as the file `name` in `folder`, whole: under the name plus
// ".part", made afresh, flushed, then renamed into place (with a rename that
// never replaces where the file is not there yet, else over the run's own
// older list). The folder is not flushed here: the caller flushes it once,
// after the last of its lists. Returns the failure of the first step that
// failed; the temporary file is then removed.
Status WriteListFile(FileSystem& files, const std::string& folder, const std::string& name,
                     std::string_view text, bool replace);

// Reads the whole small file `name` into `text`.
Status ReadListFile(FileSystem& files, const std::string& name, std::string* text);

}  // namespace kv

#endif  // KVMEDIC_SAFEGUARDS_BACKUP_LISTS_H_
