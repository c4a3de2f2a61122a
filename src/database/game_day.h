// The game's day: today's day number, which every dated check and stamp of a
// run uses, and the game date and time texts of the clock. Today is set at
// start-up and read again only where a pass judges by the day that now is.
#ifndef KVMEDIC_DATABASE_GAME_DAY_H_
#define KVMEDIC_DATABASE_GAME_DAY_H_

#include <string>

#include "database/calendar.h"
#include "platform/clock.h"

namespace kv {

class GameDay {
 public:
  explicit GameDay(Clock& clock) : clock_(clock) {}

  // Today's day number as last refreshed (0 before the first refresh).
  DayNumber Today() const { return today_; }
  // Sets today from the clock, through the game date's text.
  void Refresh();
  // MM/DD/YY of the clock's game date.
  std::string DateText();
  // hh:mm:ss AM or PM of the clock.
  std::string TimeText();

 private:
  Clock& clock_;
  DayNumber today_ = 0;
};

}  // namespace kv

#endif  // KVMEDIC_DATABASE_GAME_DAY_H_
