// What a game directory holds, name by name, so that a test can tell
// whether a run changed, made or lost anything there.
#ifndef KVMEDIC_TESTS_SUPPORT_DIRECTORY_SNAPSHOT_H_
#define KVMEDIC_TESTS_SUPPORT_DIRECTORY_SNAPSHOT_H_

#include <map>
#include <string>

#include "support/game_dir.h"

namespace kv::testing {

struct SnapshotScope {
  bool folders = false;  // list folders too (with no bytes), so a folder made or lost shows
  bool nested = true;    // look below the top level as well
};

// The files under `dir` by their path there, with their bytes.
std::map<std::string, Bytes> Snapshot(const GameDir& dir, SnapshotScope scope = {});

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_DIRECTORY_SNAPSHOT_H_
