#include "match/net/clock.h"

#include "match/net/net_time.h"

namespace cv {

Clock::Clock() { NetTime::Reset(); }

void Clock::Update(float deltaTime) {
  if (!started_) {
    started_ = true;
    startUnixTime_ = NetTime::UnixTime();
  }
  if (paused_) return;
  NetTime::time += deltaTime;
  const float wall = static_cast<float>(NetTime::UnixTime() - startUnixTime_) / 1000.0f;
  if (wall - NetTime::time > Tolerance) NetTime::time = wall;
  const auto t = static_cast<std::int32_t>(NetTime::time / DeltaTime);
  const std::int32_t d = t - NetTime::tick;
  if (d <= 0) return;
  NetTime::tick = t;
  OnTick.Raise(d);
}

void Clock::SetPause(bool isPaused) {
  paused_ = isPaused;
  if (!isPaused) startUnixTime_ = NetTime::UnixTime();
}

void Clock::StartTickRoutine(TickRoutine routine) {
  // The handler removes itself after the last step; the token is shared so
  // the handler can find it.
  auto token = std::make_shared<EventToken>(0);
  *token = OnTick.Add([this, token, routine = std::move(routine)](std::int32_t) {
    if (!routine()) OnTick.Remove(*token);
  });
}

}  // namespace cv
