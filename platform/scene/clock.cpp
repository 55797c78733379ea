/*
 * Gives each frame its time step in seconds. The real clock measures wall time and sleeps to hold
 * a frame rate, while the manual and fixed-step clocks advance without waiting.
 */
#include "platform/scene/clock.h"

#include <thread>

namespace cv {

RealClock::RealClock() : start_(Clock::now()), last_(start_), nextDue_(start_) {}

double RealClock::BeginFrame() {
  if (fastForwardStep > 0.0) {
    // No pacing; the wall clock restarts from here once fast-forward ends.
    const auto now = Clock::now();
    last_ = nextDue_ = now;
    first_ = false;
    return fastForwardStep;
  }
  // Vertical sync takes precedence over the target rate: a 60 Hz display with a count of 2 gives
  // 30 frames a second.
  double rate = vSyncCount > 0 ? static_cast<double>(displayRefreshRate) / vSyncCount
                               : static_cast<double>(targetFrameRate);
  if (frameRateCap > 0 && (rate <= 0.0 || rate > frameRateCap)) rate = static_cast<double>(frameRateCap);
  if (!first_ && rate > 0.0) {
    auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    // Stepping from the last due time, not from now, lets a slightly late frame be made up.
    nextDue_ += period;
    auto now = Clock::now();
    // After a long stall, pace from now instead of racing to catch up.
    if (nextDue_ < now - period) nextDue_ = now;
    if (nextDue_ > now) {
      if (sleepUntil)
        sleepUntil(nextDue_);
      else
        std::this_thread::sleep_until(nextDue_);
    }
  }
  auto now = Clock::now();
  if (first_) nextDue_ = now;
  double dt = first_ ? 0.0 : std::chrono::duration<double>(now - last_).count();
  first_ = false;
  last_ = now;
  return dt;
}

double RealClock::Now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

double ManualClock::BeginFrame() {
  double dt = next_;
  // A step is used once; further frames get 0 until another is set.
  next_ = 0.0;
  now_ += dt;
  return dt;
}

double FixedStepClock::BeginFrame() {
  now_ += step_;
  return step_;
}

}  // namespace cv
