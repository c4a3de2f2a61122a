#include "shell/error_exit.h"

#include <string>

#include "platform/file_operations.h"
#include "safeguards/backups.h"

namespace kv {

namespace {

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The hint under the error line: the first row whose test fits the failure.
// The rows of the three numbers with a hint of their own (2, 4, 5) come last,
// for the causes they describe; those before them are causes that share a
// number with one of them but that its hint would send the operator the
// wrong way for.
struct ErrorHint {
  bool (*fits)(const Status& failure);
  const char* lines[2];
};

const ErrorHint kHints[] = {
    {[](const Status& e) { return e.cause() == FailureCause::kSharingViolation; },
     {"Another program has a file that must be updated open: is a node still in the game?",
      nullptr}},
    {[](const Status& e) { return e.cause() == FailureCause::kNameExists; },
     {"A file of that name appeared while KVMedic ran: keep other programs out of the",
      "game's directory while KVMedic runs, then run it again"}},
    {[](const Status& e) {
       return e.code() == kFileNotFound &&
              StartsWith(e.action(), std::string(kRenaming.verb) + " ");
     },
     {"A file vanished while KVMedic put it in place: keep other programs out of the",
      "game's directory while KVMedic runs, then run it again"}},
    {[](const Status& e) {
       return e.code() == kAccessDenied &&
              StartsWith(e.action(), ActionText(kCreating, kBackupRoot));
     },
     {"The backups cannot be made: the user running KVMedic may not create folders and",
      "files in kvmedic-backup and the game's directory"}},
    {[](const Status& e) { return e.code() == kFileNotFound; },
     {"A file required by KVMedic was not found in the KVGAME subdir", nullptr}},
    {[](const Status& e) { return e.code() == kNoFreeHandle; },
     {"You need to have more DOS file handles, increase the FILES=xx in your CONFIG.SYS",
      "We reccommend that you use FILES=20"}},
    {[](const Status& e) { return e.code() == kAccessDenied; },
     {"Files that must be updated have been changed to read only", nullptr}},
};

// `action` as the operator reads it: on Windows the names it holds (all of it
// before the system's words) with "\", as the report lines show paths.
std::string ShownAction(std::string_view action) {
  const std::size_t words = action.find(": ");
  std::string shown = ShownPath(std::string(action.substr(0, words)));
  if (words != std::string_view::npos) shown += action.substr(words);
  return shown;
}

}  // namespace

int ErrorExit(const RunTimeError& error, Console& console) {
  const int code = error.code();
  console.WriteErrorLine("KVMedic has ended in error, the errorcode is " +
                         std::to_string(code));
  for (const ErrorHint& hint : kHints) {
    if (!hint.fits(error.status())) continue;
    for (const char* line : hint.lines) {
      if (line != nullptr) console.WriteErrorLine(line);
    }
    break;
  }
  ShowWhatFailed(error.action(), console);
  return code;
}

std::vector<std::string> ErrorHintLines() {
  std::vector<std::string> lines;
  for (const ErrorHint& hint : kHints) {
    for (const char* line : hint.lines) {
      if (line != nullptr) lines.emplace_back(line);
    }
  }
  return lines;
}

void ShowWhatFailed(std::string_view action, Console& console) {
  if (action.empty()) return;
  console.WriteErrorLine("While " + ShownAction(action));
}

}  // namespace kv
