#include "shell/error_exit.h"

#include <string>

namespace kv {

namespace {

struct ErrorHint {
  int code;
  const char* lines[2];
};

const ErrorHint kHints[] = {
    {2, {"A file required by KVMedic was not found in the KVGAME subdir", nullptr}},
    {4,
     {"You need to have more DOS file handles, increase the FILES=xx in your CONFIG.SYS",
      "We reccommend that you use FILES=20"}},
    {5, {"Files that must be updated have been changed to read only", nullptr}},
};

}  // namespace

int ErrorExit(const RunTimeError& error, Console& console) {
  const int code = error.code;
  console.WriteErrorLine("KVMedic has ended in error, the errorcode is " +
                         std::to_string(code));
  for (const ErrorHint& hint : kHints) {
    if (hint.code != code) continue;
    for (const char* line : hint.lines) {
      if (line != nullptr) console.WriteErrorLine(line);
    }
  }
  ShowWhatFailed(error.action, console);
  return code;
}

void ShowWhatFailed(std::string_view action, Console& console) {
  if (action.empty()) return;
  std::string line = "While ";
  line += action;
  console.WriteErrorLine(line);
}

}  // namespace kv
