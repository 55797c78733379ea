#pragma once
// The runtime's injected clock: how long a frame lasts and whether to wait.
#include <chrono>
#include <functional>
#include <memory>

namespace cv {

class FrameClock {
 public:
  virtual ~FrameClock() = default;
  // Called once at the start of each frame; may sleep to pace frames.
  // Returns the unscaled seconds since the previous frame (0 for the first).
  virtual double BeginFrame() = 0;
  // Real seconds since the clock started.
  virtual double Now() const = 0;
};

// Wall-clock time, for the programs. Paces frames to the target frame rate by
// sleeping (targetFrameRate <= 0: as fast as possible); with vertical sync
// on, paces to the display's refresh (60 Hz divided by vSyncCount) instead.
class RealClock final : public FrameClock {
 public:
  RealClock();
  double BeginFrame() override;
  double Now() const override;

  int targetFrameRate = -1;
  int vSyncCount = 0;
  int displayRefreshRate = 60;
  // A ceiling over whatever pacing the game asks for (<= 0: none): stands in
  // for a device whose frames are slow.
  int frameRateCap = 0;
  // > 0: frames run back to back, each this many seconds long, whatever the
  // pacing says (a headless program fast-forwarding through game time).
  double fastForwardStep = 0.0;
  // Spends the wait before a frame (empty: a plain sleep). A program whose
  // frames poll a socket sleeps on that socket instead.
  std::function<void(std::chrono::steady_clock::time_point due)> sleepUntil;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_;
  Clock::time_point last_;
  Clock::time_point nextDue_;
  bool first_ = true;
};

// Time advances only by Runtime::Step(dt), for tests.
class ManualClock final : public FrameClock {
 public:
  double BeginFrame() override;
  double Now() const override { return now_; }
  void SetNextDelta(double dt) { next_ = dt; }

 private:
  double now_ = 0.0;
  double next_ = 0.0;
};

// Every frame lasts exactly `step` seconds and nothing sleeps, for benchmarks.
class FixedStepClock final : public FrameClock {
 public:
  explicit FixedStepClock(double step) : step_(step) {}
  double BeginFrame() override;
  double Now() const override { return now_; }

 private:
  double step_;
  double now_ = 0.0;
};

}  // namespace cv
