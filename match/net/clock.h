#pragma once
// The match heartbeat: netcode::TickRate (40) ticks a second from the first frame it runs. Each
// frame adds the frame time to NetTime::time, jumps forward to the wall clock
// when it lags by more than Tolerance, and raises OnTick(d) once when the tick
// number has grown by d. It never pulls time back.
//
// A plain object: the scene component that owns it calls Update once per
// frame while enabled (not while disabled), with the scaled frame time. The
// wall clock is NetTime::UnixTime, replaceable through NetTime.
#include <cstdint>
#include <functional>
#include <memory>

#include "match/net/match_routes.h"
#include "platform/core/event.h"

namespace cv {

class Clock {
 public:
  static constexpr float DeltaTime = netcode::TickSeconds;
  static constexpr float Tolerance = 0.075f;

  // A fresh match: NetTime's tick, time, round trip and offset are all 0.
  Clock();

  // One frame. The first call fixes the wall-clock start.
  void Update(float deltaTime);

  // Resuming restarts the wall-clock reference at that moment; the match
  // time carries on from where it stood.
  void SetPause(bool isPaused);
  bool IsPaused() const { return paused_; }

  // A routine steps once per tick event (however many ticks it covers),
  // starting at the next one, until a step returns false.
  using TickRoutine = std::function<bool()>;
  void StartTickRoutine(TickRoutine routine);

  std::int64_t StartUnixTime() const { return startUnixTime_; }

  // deltaTick >= 1: ticks passed since the previous event.
  Event<std::int32_t> OnTick;

 private:
  std::int64_t startUnixTime_ = 0;
  bool started_ = false;
  bool paused_ = false;
};

}  // namespace cv
