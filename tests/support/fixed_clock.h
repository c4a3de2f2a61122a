// A clock that always shows the time it was set to.
#ifndef KVMEDIC_TESTS_SUPPORT_FIXED_CLOCK_H_
#define KVMEDIC_TESTS_SUPPORT_FIXED_CLOCK_H_

#include "platform/clock.h"

namespace kv::testing {

class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime now = {2024, 3, 7, 9, 15, 2}) : now_(now) {}
  DateTime Now() override { return now_; }
  void Set(DateTime now) { now_ = now; }

 private:
  DateTime now_;
};

}  // namespace kv::testing

#endif  // KVMEDIC_TESTS_SUPPORT_FIXED_CLOCK_H_
