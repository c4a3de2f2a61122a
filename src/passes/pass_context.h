// What every pass works with: the game's files, the game's day, the report
// lines, the screen for the few lines that are not reports, and the count of
// what the run mended.
#ifndef KVMEDIC_PASSES_PASS_CONTEXT_H_
#define KVMEDIC_PASSES_PASS_CONTEXT_H_

#include "database/game_day.h"
#include "database/game_files.h"
#include "output/log.h"
#include "output/screen.h"
#include "passes/mend_tally.h"

namespace kv {

struct PassContext {
  GameFiles& files;
  GameDay& day;
  Log& log;
  Screen& screen;
  MendTally mends{};
};

}  // namespace kv

#endif  // KVMEDIC_PASSES_PASS_CONTEXT_H_
