#pragma once
// The device side of the clock measurement: a "ping" every timeInterval
// seconds, and each "pong" folded into NetTime's rtt, rttSd and skew.
// Driven by its owner: OnEnable/OnDisable, Update(frame seconds) per frame.
#include <cstdint>
#include <functional>

#include "match/net/models.h"
#include "match/net/moving_window.h"
#include "match/net/router.h"
#include "platform/core/event.h"

namespace cv {

class PingController {
 public:
  explicit PingController(Router* router = nullptr, float timeInterval = 0.5f)
      : router_(router), timeInterval_(timeInterval) {}
  ~PingController() { OnDisable(); }
  PingController(const PingController&) = delete;
  PingController& operator=(const PingController&) = delete;

  void SetRouter(Router* router) { router_ = router; }
  void SetTimeInterval(float seconds) { timeInterval_ = seconds; }
  float TimeInterval() const { return timeInterval_; }

  void OnEnable();
  void OnDisable();
  bool IsEnabled() const { return enabled_; }
  void Update(float deltaTime);

  // `done` runs once pongs >= n: at once when that already holds, else right
  // after the pong that makes it hold.
  void RequireSamples(std::int32_t n, std::function<void()> done);

  // The folding of one pong, as the "pong" route does it.
  void HandlePong(const PongArgs& pong);

  std::int32_t Pongs() const { return pongs_; }
  std::int64_t SkewTotal() const { return skewTotal_; }
  float Timer() const { return timer_; }
  const MovingWindow& Rtts() const { return rtts_; }

  // After each pong has been folded into NetTime.
  Event<> OnPong;

 private:
  Router* router_;
  float timeInterval_;
  MovingWindow rtts_{10};
  std::int64_t skewTotal_ = 0;
  std::int32_t pongs_ = 0;
  float timer_ = 0.0f;
  bool enabled_ = false;
};

// The server side: answers each "ping" to the pinging connection alone.
class PingServer {
 public:
  explicit PingServer(Router* router = nullptr) : router_(router) {}
  ~PingServer() { OnDisable(); }
  PingServer(const PingServer&) = delete;
  PingServer& operator=(const PingServer&) = delete;

  void SetRouter(Router* router) { router_ = router; }
  void OnEnable();
  void OnDisable();

 private:
  Router* router_;
  bool enabled_ = false;
};

}  // namespace cv
