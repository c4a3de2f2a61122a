// What every run does before it looks at its command line.
#ifndef KVMEDIC_SHELL_STARTUP_H_
#define KVMEDIC_SHELL_STARTUP_H_

#include "passes/pass_context.h"

namespace kv {

// Deletes the game's ship status file; a missing file or a failure is ignored.
void EraseStatusFile(GameFiles& files);

// Shows the loading line, gives the configuration settings that hold 0 their
// defaults and writes record 0 back (always), reads record 1, sets the game's day
// and clears the screen. Without an openable KVDATA.DAT it shows two lines
// and throws EarlyStop.
void StartupLoad(PassContext& context);

}  // namespace kv

#endif  // KVMEDIC_SHELL_STARTUP_H_
