// What a call of the file seam returns: ok, or a failure that carries the
// tool's error number, what was being done on which file ("writing
// XENOS.DAT", "renaming KVDATA.NEW to KVDATA.DAT"), the system's words for the
// cause ("No space left on device") and the cause where a hint tells it apart.
// The layer that fails builds it and the layers above pass it up, so that the
// error line names the file that really failed. Success holds nothing and
// costs no allocation.
#ifndef KVMEDIC_PLATFORM_STATUS_H_
#define KVMEDIC_PLATFORM_STATUS_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace kv {

// The tool's error numbers: what ErrorExit reports and the process returns.
enum ErrorNumber : int {
  kNoError = 0,
  kFileNotFound = 2,
  kBadPath = 3,
  kNoFreeHandle = 4,
  kAccessDenied = 5,
  kInvalidData = 13,  // a backup folder that fails its check
  kReadError = 100,
  kWriteError = 101,
  // Another run of the tool works in the game's directory, or another
  // program holds a data file locked or open for writing.
  kLockViolation = 33,
};

// What the system gave as the cause of a failure, where the error exit's
// hint depends on more than the number: a name that is there by then (a
// create or a rename that never replaces), a name that is gone (a rename of
// a file that vanished), a file that another program holds open (a sharing
// violation), a disk without room.
enum class FailureCause {
  kOther,
  kNameExists,
  kNameGone,
  kSharingViolation,
  kNoRoom,
};

class [[nodiscard]] Status {
 public:
  // Ok.
  Status() = default;
  // A failure with `code` (never kNoError). `action` is empty only where the
  // call merely foresees a failure (CheckWrite, CheckChange) and its caller
  // names the change.
  Status(ErrorNumber code, std::string action, std::string words = std::string(),
         FailureCause cause = FailureCause::kOther)
      : failure_(
            std::make_unique<Failure>(Failure{code, std::move(action), std::move(words), cause})) {}

  Status(const Status& other)
      : failure_(other.failure_ ? std::make_unique<Failure>(*other.failure_) : nullptr) {}
  Status& operator=(const Status& other) {
    if (this != &other) {
      failure_ = other.failure_ ? std::make_unique<Failure>(*other.failure_) : nullptr;
    }
    return *this;
  }
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;

  bool ok() const { return failure_ == nullptr; }
  ErrorNumber code() const { return failure_ ? failure_->code : kNoError; }
  const std::string& action() const { return failure_ ? failure_->action : Empty(); }
  const std::string& words() const { return failure_ ? failure_->words : Empty(); }
  FailureCause cause() const { return failure_ ? failure_->cause : FailureCause::kOther; }

  // What failed, as the error line after "While " says it: the action, then
  // ": " and the system's words where there are any.
  std::string What() const {
    if (!failure_) return std::string();
    std::string what = failure_->action;
    if (!failure_->words.empty()) what += ": " + failure_->words;
    return what;
  }

  // Says that the caller drops this result on purpose: a cleanup after a
  // failure, a step whose failure changes nothing.
  void IgnoreError() const {}

  // This failure, with `action` where it names none itself (a foreseeing
  // check's, whose caller knows the change).
  Status OrAction(std::string_view action) const {
    Status status = *this;
    if (status.failure_ && status.failure_->action.empty()) status.failure_->action = action;
    return status;
  }

 private:
  struct Failure {
    ErrorNumber code;
    std::string action;
    std::string words;
    FailureCause cause;
  };
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }

  std::unique_ptr<Failure> failure_;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_STATUS_H_
