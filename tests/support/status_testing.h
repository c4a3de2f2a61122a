// Statuses in tests: the fakes' failures, built as the real file systems
// build theirs, and the comparison of a status with the tool's number that
// lets a test say EXPECT_EQ(kAccessDenied, files.Remove(name)).
#ifndef KVMEDIC_TESTS_SUPPORT_STATUS_TESTING_H_
#define KVMEDIC_TESTS_SUPPORT_STATUS_TESTING_H_

#include <ostream>
#include <string>
#include <string_view>

#include "platform/file_operations.h"
#include "platform/status.h"

namespace kv {

// Whether `status` carries the number `code` (kNoError: is ok).
inline bool operator==(const Status& status, int code) { return status.code() == code; }

// How gtest shows a status: its number, then what failed.
inline void PrintTo(const Status& status, std::ostream* out) {
  *out << status.code();
  if (!status.ok()) *out << " (" << status.What() << ")";
}

namespace testing {

// Ok for kNoError, else the failure `code` of `operation` on `name` (and
// `to`), with `words` and `cause` as a system would give them.
inline Status Outcome(int code, const FileOperation& operation, std::string_view name,
                      std::string_view to = {}, std::string words = std::string(),
                      FailureCause cause = FailureCause::kOther) {
  if (code == kNoError) return Status();
  return Status(static_cast<ErrorNumber>(code), ActionText(operation, name, to), std::move(words),
                cause);
}

}  // namespace testing

}  // namespace kv

#endif  // KVMEDIC_TESTS_SUPPORT_STATUS_TESTING_H_
