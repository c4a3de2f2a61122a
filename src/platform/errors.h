// The two ways a run ends before its normal end. Both unwind to the program
// entry; nothing in between catches them, and destructors close every file on
// the way out.
#ifndef KVMEDIC_PLATFORM_ERRORS_H_
#define KVMEDIC_PLATFORM_ERRORS_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A failed operation that no Part handles itself: ErrorExit reports `code`
// and it becomes the exit code.
struct RunTimeError {
  int code;
  // What failed, for the line "While " + action after ErrorExit's lines: an
  // operation and what it was on ("writing XENOS.DAT", "writing to the
  // screen"), then ": " and the system's words for the cause where there are
  // any ("writing XENOS.DAT: No space left on device"). Empty: no such line.
  std::string action = std::string();
  FailureCause cause = FailureCause::kOther;
};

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

// What the file system noted of a failed file operation, at the lowest
// layer that saw it: the number it returned, the operation and the name
// ("creating kvmedic-backup/20261223-132956"; empty when only the caller
// knows what it was doing) and the system's words for the cause.
struct FailureNote {
  int code = kNoError;
  std::string action;
  std::string words;
  FailureCause cause = FailureCause::kOther;
};

// The failures noted since the last of the tool's file calls that succeeded,
// the first first (see NotingFileSystem). Like errno, they are read by the
// caller right after the failing call.
inline std::vector<FailureNote>& NotedFailures() {
  thread_local std::vector<FailureNote> notes;
  return notes;
}

// The first failure noted with the number `code`, or null.
inline FailureNote* FirstNoteOf(int code) {
  for (FailureNote& noted : NotedFailures()) {
    if (noted.code == code) return &noted;
  }
  return nullptr;
}

// The error for `code`, returned by the file operation that the caller knows
// as `operation` on `name` ("writing", "XENOS.DAT"). The file system's note
// of the failure names it better where it holds this failure: the lowest
// layer knows which file really failed (a backup's, when a data file's write
// fails because its backup could not be made) and the system's words for
// why. Takes the notes.
inline RunTimeError FileError(int code, std::string_view operation, std::string_view name) {
  // The first failure with this number is the one the call returned: the
  // others were handled below, or came while cleaning up after it.
  FailureNote note;
  if (FailureNote* noted = FirstNoteOf(code)) note = std::move(*noted);
  NotedFailures().clear();
  std::string action;
  if (note.code == code && !note.action.empty()) {
    action = std::move(note.action);
  } else {
    action.append(operation).append(" ").append(name);
  }
  if (note.code == code && !note.words.empty()) action += ": " + note.words;
  return RunTimeError{code, std::move(action),
                      note.code == code ? note.cause : FailureCause::kOther};
}

// Throws FileError(code, operation, name) when `code` is not kNoError. The
// words are put together only then, so that a call that succeeds costs
// nothing more.
inline void ThrowIfFailed(int code, std::string_view operation, std::string_view name) {
  if (code != kNoError) throw FileError(code, operation, name);
}

// The cause an EarlyStop carries for an open that failed with `code`: empty
// when the file is not there, else what failed, as FileError says it.
inline std::string StopCause(int code, std::string_view operation, std::string_view name) {
  std::string action = FileError(code, operation, name).action;
  return code == kFileNotFound ? std::string() : action;
}

// The stop after an open of `name` that failed with `code`.
inline EarlyStop OpenStop(int code, std::string_view name) {
  std::string action = FileError(code, "opening", name).action;
  return EarlyStop{code, code == kFileNotFound ? std::string() : action, action};
}

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_ERRORS_H_
