#include "shell/kvmedic.h"

#include "database/game_files.h"
#include "output/log.h"
#include "output/screen.h"
#include "platform/errors.h"
#include "shell/command_line.h"
#include "shell/dispatch.h"
#include "shell/error_exit.h"
#include "shell/pass_entries.h"
#include "shell/startup.h"

namespace kv {

int RunKvmedic(const std::vector<std::string>& arguments, Platform& platform,
               PassEntries* passes) {
  Screen screen(platform.console);
  Log log(screen, platform.files);
  GameFiles files(platform.files, platform.clock);
  PassContext context{files, log, screen};
  GamePassEntries game_passes(context);
  try {
    try {
      EraseStatusFile(files);
      StartupLoad(context);
      ProcessCommandLine(SplitParameters(arguments), screen,
                         passes != nullptr ? *passes : game_passes);
    } catch (const EarlyStop&) {
      // The run's own stops end like a normal run, with exit code 0.
    }
    log.Close();
    screen.Flush();
    return 0;
  } catch (const RunTimeError& error) {
    // What was written stays written; the log keeps every line it was given.
    platform.console.Flush();
    return ErrorExit(error.code, platform.console);
  }
}

}  // namespace kv
