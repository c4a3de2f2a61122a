// The real clock: the local date and time of the machine.
#ifndef KVMEDIC_PLATFORM_POSIX_SYSTEM_CLOCK_H_
#define KVMEDIC_PLATFORM_POSIX_SYSTEM_CLOCK_H_

#include "platform/clock.h"

namespace kv {

class SystemClock : public Clock {
 public:
  DateTime Now() override;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_POSIX_SYSTEM_CLOCK_H_
