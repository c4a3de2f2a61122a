// What the last pass did to one file: the journal entries on `name` from its
// last open on. Start-up opens KVDATA.DAT too, so this separates the work of
// a single pass from that of the start-up load.
#ifndef KVMEDIC_TESTS_SUPPORT_PASS_JOURNAL_H_
#define KVMEDIC_TESTS_SUPPORT_PASS_JOURNAL_H_

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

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

// The record indexes `first` to `last`, in order.
inline std::vector<int> RecordRange(int first, int last) {
  std::vector<int> range;
  for (int index = first; index <= last; ++index) range.push_back(index);
  return range;
}

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_PASS_JOURNAL_H_
