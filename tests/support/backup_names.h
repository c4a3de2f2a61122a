// Where a name lies among the backup folders, and whether a folder's
// SHA256SUMS matches its copies: for the checks of what a run leaves on disk.
#ifndef KVMEDIC_TESTS_SUPPORT_BACKUP_NAMES_H_
#define KVMEDIC_TESTS_SUPPORT_BACKUP_NAMES_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "safeguards/backup_lists.h"
#include "safeguards/backups.h"
#include "safeguards/sha256.h"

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

// Whether `path` is one of the lists a backup folder holds beside its copies.
inline bool IsBackupList(const std::string& path) {
  const std::string last = LastPart(path);
  return InBackupFolder(path) && (last == kSumsListName || last == kCreatedListName);
}

// The first entry of a backup folder's SHA256SUMS (among `files`, by path)
// that does not match the copy it lists, or "": a list names only whole
// copies, with their sizes.
inline std::string BackupListFaultIn(const std::map<std::string, std::vector<std::uint8_t>>& files) {
  for (const auto& [path, bytes] : files) {
    if (!InBackupFolder(path) || LastPart(path) != kSumsListName) continue;
    std::vector<ListedCopy> listed;
    std::string fault;
    if (!ParseSumsList(std::string(bytes.begin(), bytes.end()), &listed, &fault)) {
      return path + " holds the line " + fault;
    }
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    for (const ListedCopy& entry : listed) {
      auto copy = files.find(folder + entry.name);
      if (copy == files.end()) return path + " lists " + entry.name + ", which is not there";
      Sha256 sha;
      sha.Update(copy->second);
      if (HexDigest(sha.Finish()) != entry.digest || entry.size != copy->second.size()) {
        return path + " lists " + entry.name + " with another size or SHA-256";
      }
    }
  }
  return std::string();
}

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_BACKUP_NAMES_H_
