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

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_PASS_JOURNAL_H_
