// What a run did to the game's files, as the journal of its file system
// shows it: the entries on a file from its last open on, how often a file
// was put in place, and the putting in place of a pass called on its own.
#ifndef KVMEDIC_TESTS_SUPPORT_PASS_JOURNAL_H_
#define KVMEDIC_TESTS_SUPPORT_PASS_JOURNAL_H_

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "database/data_file_layout.h"
#include "database/game_files.h"
#include "safeguards/put_in_place.h"
#include "support/faulty_file_system.h"

namespace kv::testing {

inline std::vector<Operation> OperationsSinceLastOpen(
    const FaultyFileSystem& files, const std::string& name) {
  const std::vector<Operation>& journal = files.journal();
  auto last_open = std::find_if(journal.rbegin(), journal.rend(), [&](const Operation& op) {
    return op.type == OpType::kOpenForUpdate && op.name == name;
  });
  std::vector<Operation> ops;
  for (auto it = last_open.base(); it != journal.end(); ++it) {
    if (it->name == name) ops.push_back(*it);
  }
  return ops;
}

// The entries of `type` among `ops`.
inline std::vector<Operation> OfType(const std::vector<Operation>& ops, OpType type) {
  std::vector<Operation> result;
  std::copy_if(ops.begin(), ops.end(), std::back_inserter(result),
               [&](const Operation& op) { return op.type == type; });
  return result;
}

// The records that `ops` cover, in the order of the operations: a read of
// several records at once (the read-ahead of a pass) counts each of them.
inline std::vector<int> RecordsCovered(const std::vector<Operation>& ops,
                                       std::size_t record_size) {
  std::vector<int> records;
  for (const Operation& op : ops) {
    std::uint64_t first = op.offset / record_size;
    std::uint64_t end = (op.offset + std::max<std::uint64_t>(op.size, 1) + record_size - 1) /
                        record_size;
    for (std::uint64_t index = first; index < end; ++index) {
      records.push_back(static_cast<int>(index));
    }
  }
  return records;
}

// How often the run put `layout`'s file in place: the renames of its
// temporary file.
inline int TimesPutInPlace(const FaultyFileSystem& files, const DataFileLayout& layout) {
  return files.CountOf(OpType::kRename, layout.temporary_name) +
         files.CountOf(OpType::kRenameNoReplace, layout.temporary_name);
}

// Puts what a pass called on its own did to `files` in place, as the run
// does at its end.
inline void PutInPlaceNow(GameFiles& files) {
  PutInPlace(files.file_system(), files.Images(), {nullptr, [] {}, [](const std::string&) {}});
}

// The record indexes `first` to `last`, in order.
inline std::vector<int> RecordRange(int first, int last) {
  std::vector<int> range;
  for (int index = first; index <= last; ++index) range.push_back(index);
  return range;
}

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_PASS_JOURNAL_H_
