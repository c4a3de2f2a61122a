// The two ways a run ends before its normal end. Both unwind to the program
// entry; nothing in between catches them, and destructors close every file on
// the way out.
#ifndef KVMEDIC_PLATFORM_ERRORS_H_
#define KVMEDIC_PLATFORM_ERRORS_H_

#include <string>
#include <string_view>
#include <utility>

#include "platform/status.h"

namespace kv {

// A failed operation that no Part handles itself: ErrorExit reports its
// number, which becomes the exit code, and the line "While " + action()
// after its own lines.
class RunTimeError {
 public:
  explicit RunTimeError(Status status) : status_(std::move(status)) {}

  const Status& status() const { return status_; }
  ErrorNumber code() const { return status_.code(); }
  // What failed: an operation and what it was on ("writing XENOS.DAT",
  // "writing to the screen"), then ": " and the system's words for the cause
  // where there are any ("writing XENOS.DAT: No space left on device").
  // Empty: no such line.
  std::string action() const { return status_.What(); }
  FailureCause cause() const { return status_.cause(); }

 private:
  Status status_;
};

// The failure `status`, named by the caller's `operation` on `name`
// ("writing", "XENOS.DAT") where the status names no action of its own.
inline Status Named(const Status& status, std::string_view operation, std::string_view name) {
  if (status.ok() || !status.action().empty()) return status;
  return status.OrAction(std::string(operation) + " " + std::string(name));
}

// Throws `status` when it is a failure.
inline void ThrowIfFailed(const Status& status) {
  if (!status.ok()) throw RunTimeError(status);
}

// Throws `status` when it is a failure, named as Named names it. The words
// are put together only then, so that a call that succeeds costs nothing
// more.
inline void ThrowIfFailed(const Status& status, std::string_view operation, std::string_view name) {
  if (!status.ok()) throw RunTimeError(Named(status, operation, name));
}

// The tool's own stops, after their own screen lines: start-up without an
// openable KVDATA.DAT, the size check's open failure, and the usage screen
// after the start-up load. A stop that did not do the job ends with the
// number of the open that failed, so that no script takes it for a finished
// run; the usage screen ends with kNoError.
struct EarlyStop {
  int code = kNoError;
  // When the file is there but could not be opened (an I/O error, no free
  // handle, access denied), what failed, as RunTimeError's action, so that
  // the operator does not look for a missing file; empty for a missing file.
  std::string cause = std::string();
  // What failed, missing file or not, for the log's last line.
  std::string action = std::string();
};

// The cause an EarlyStop carries for the failure `status` of `operation` on
// `name`: empty when the file is not there, else what failed.
inline std::string StopCause(const Status& status, std::string_view operation,
                             std::string_view name) {
  if (status.code() == kFileNotFound) return std::string();
  return Named(status, operation, name).What();
}

// The stop after the failed open `status` of `name`.
inline EarlyStop OpenStop(const Status& status, std::string_view name) {
  std::string action = Named(status, "opening", name).What();
  return EarlyStop{status.code(), status.code() == kFileNotFound ? std::string() : action, action};
}

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_ERRORS_H_
