// What every pass works with: the game's files (and TodayDay), the report
// lines, and the screen for the few lines that are not reports.
#ifndef KVMEDIC_PASSES_PASS_CONTEXT_H_
#define KVMEDIC_PASSES_PASS_CONTEXT_H_

#include "database/game_files.h"
#include "output/log.h"
#include "output/screen.h"

namespace kv {

struct PassContext {
  GameFiles& files;
  Log& log;
  Screen& screen;
};

}  // namespace kv

#endif  // KVMEDIC_PASSES_PASS_CONTEXT_H_
