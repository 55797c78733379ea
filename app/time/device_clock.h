#pragma once
// The device's own UTC clock, as the trusted clock reads it. Tests replace
// it with a hand-moved one.
#include <functional>

#include "platform/text/date_time.h"

namespace cv {

class DeviceClock {
 public:
  static DateTime UtcNow();
  // None puts the system clock back.
  static void Set(std::function<DateTime()> clock);
  static void Reset() { Set({}); }
};

}  // namespace cv
