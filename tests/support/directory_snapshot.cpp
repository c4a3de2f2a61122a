/*
 * Walks a directory and builds a map from relative path to bytes, so two snapshots compare equal
 * whatever order the iterator visits the entries in.
 */
#include "support/directory_snapshot.h"

#include <filesystem>

namespace kv::testing {

namespace fs = std::filesystem;

std::map<std::string, Bytes> Snapshot(const GameDir& dir, SnapshotScope scope) {
  std::map<std::string, Bytes> entries;
  auto take = [&](const fs::directory_entry& entry) {
    const bool file = entry.is_regular_file();
    if (!file && !scope.folders) return;
    const std::string name = fs::relative(entry.path(), dir.path()).string();
    // A folder gets no bytes, so it looks the same here as an empty file.
    entries[name] = file ? dir.ReadFile(name) : Bytes();
  };
  if (scope.nested) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) take(entry);
  } else {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) take(entry);
  }
  return entries;
}

}  // namespace kv::testing
