// Where a name lies, for the robustness tests' checks of what a run leaves on
// disk.
#ifndef KVMEDIC_TESTS_ROBUSTNESS_BACKUP_NAMES_H_
#define KVMEDIC_TESTS_ROBUSTNESS_BACKUP_NAMES_H_

#include <string>

#include "platform/backup_file_system.h"

namespace kv::testing {

// The last part of a path.
inline std::string LastPart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether `path` lies in the backup folders.
inline bool InBackupFolder(const std::string& path) {
  return path.rfind(std::string(kBackupRoot) + "/", 0) == 0;
}

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_ROBUSTNESS_BACKUP_NAMES_H_
