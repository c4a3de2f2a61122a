// The two ways a run ends before its normal end. Both unwind to the program
// entry; nothing in between catches them, and destructors close every file on
// the way out.
#ifndef KVMEDIC_PLATFORM_ERRORS_H_
#define KVMEDIC_PLATFORM_ERRORS_H_

namespace kv {

// The tool's error numbers: what ErrorExit reports and the process returns.
enum ErrorNumber : int {
  kNoError = 0,
  kFileNotFound = 2,
  kBadPath = 3,
  kNoFreeHandle = 4,
  kAccessDenied = 5,
  kReadError = 100,
  kWriteError = 101,
};

// A failed operation that no Part handles itself: ErrorExit reports `code`
// and it becomes the exit code.
struct RunTimeError {
  int code;
};

// The tool's own stops with exit code 0, after their own screen lines
// (start-up without KVDATA.DAT, the size check's open failure).
struct EarlyStop {};

// Throws RunTimeError when `code` is not kNoError.
inline void ThrowIfFailed(int code) {
  if (code != kNoError) throw RunTimeError{code};
}

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_ERRORS_H_
