/*
 * Reads UTC time through one replaceable function shared by the whole process, or the system clock
 * while none is set.
 */
#include "app/time/device_clock.h"

namespace cv {

namespace {
std::function<DateTime()>& Override() {
  static std::function<DateTime()> clock;
  return clock;
}
}  // namespace

DateTime DeviceClock::UtcNow() { return Override() ? Override()() : DateTime::UtcNow(); }

void DeviceClock::Set(std::function<DateTime()> clock) { Override() = std::move(clock); }

}  // namespace cv
