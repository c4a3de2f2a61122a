// The seam to the system clock: local date and time of day.
#ifndef KVMEDIC_PLATFORM_CLOCK_H_
#define KVMEDIC_PLATFORM_CLOCK_H_

namespace kv {

struct DateTime {
  int year = 0;    // in full, such as 1992
  int month = 0;   // 1 to 12
  int day = 0;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
};

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_CLOCK_H_
