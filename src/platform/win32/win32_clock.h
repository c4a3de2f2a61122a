// The real clock on Windows: the local date and time of the machine.
#ifndef KVMEDIC_PLATFORM_WIN32_WIN32_CLOCK_H_
#define KVMEDIC_PLATFORM_WIN32_WIN32_CLOCK_H_

#include "platform/clock.h"

namespace kv {

class Win32Clock : public Clock {
 public:
  DateTime Now() override;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_WIN32_WIN32_CLOCK_H_
