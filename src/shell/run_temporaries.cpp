/*
 * Judges a name by its last path component, cut at either kind of slash, so a temporary beside a
 * link's target in another folder is recognised too.
 */
#include "shell/run_temporaries.h"

#include <string_view>

#include "database/data_file_layout.h"
#include "safeguards/backups.h"

namespace kv {

bool IsRunTemporary(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::string_view last =
      slash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(slash + 1);
  for (const DataFileLayout* layout : kDataFiles) {
    if (last == layout->temporary_name) return true;
  }
  const std::string_view part = kPartialBackupEnding;
  // The size test turns down a name that is nothing but the ending.
  return last.size() > part.size() && last.ends_with(part);
}

}  // namespace kv
