#include "shell/pass_entries.h"

#include "shell/error_exit.h"

namespace kv {

void GamePassEntries::OpenLog(const std::string& name) {
  // Report lines appended to a data file would change the game's records
  // (and, under -R, a file that must not change). A name is refused before
  // anything is opened, so that no log is made under a temporary name that a
  // pass then removes; the file itself, once open, is refused when it is one
  // of the game's files by any other name.
  if (IsGameFilePath(name)) {
    context_.log.RejectLog(name);
    return;
  }
  const std::string cause =
      context_.log.OpenLog(name, context_.day.DateText(), context_.day.TimeText(),
                           [this](File& opened) { return context_.files.HoldsFile(opened); });
  // The system's cause on the error stream, after the screen's line.
  if (!cause.empty()) {
    context_.screen.Flush();
    ShowWhatFailed(cause, context_.screen.console());
  }
}
void GamePassEntries::RunPass(const PassRow& row, std::string_view parameter) {
  context_.mends.StartJob(std::string{'-', row.letter});
  row.run(context_, parameter);
}
void GamePassEntries::EndOfPass() {
  context_.log.Flush();
  context_.screen.Flush();
}

}  // namespace kv
