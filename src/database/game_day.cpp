/*
 * Reads the clock anew for each text, while the stored day changes only in Refresh.
 */
#include "database/game_day.h"

namespace kv {

void GameDay::Refresh() { today_ = DayNumberOf(DateText()); }

std::string GameDay::DateText() { return GameDateText(clock_.Now()); }

std::string GameDay::TimeText() { return kv::TimeText(clock_.Now()); }

}  // namespace kv
