/*
 * Measures the round trip and clock offset to the server. Update sends the local time, PingServer
 * returns it with its own, and HandlePong writes the results to NetTime before raising OnPong, on
 * which RequireSamples waits.
 */
#include "match/net/ping_controller.h"

#include <cmath>
#include <memory>

#include "match/net/match_routes.h"
#include "match/net/net_time.h"

namespace cv {

void PingController::OnEnable() {
  if (enabled_ || !router_) return;
  enabled_ = true;
  router_->RegisterRoute<PongArgs>(routes::Pong, [this](const Peer&, std::int32_t, PongArgs pong) { HandlePong(pong); });
}

void PingController::OnDisable() {
  if (!enabled_) return;
  enabled_ = false;
  if (router_) router_->UnregisterRoute(routes::Pong);
}

void PingController::Update(float deltaTime) {
  if (!enabled_ || !router_) return;
  // With an interval of 0.5, a timer at 1.3 sends one ping and keeps 0.3.
  timer_ += deltaTime;
  if (timer_ < timeInterval_) return;
  // However long the frame, one ping per frame at most.
  timer_ = timeInterval_ > 0.0f ? std::fmod(timer_, timeInterval_) : 0.0f;
  router_->SendSnapshot(routes::Ping, PingArgs{NetTime::UnixTime()});
}

void PingController::HandlePong(const PongArgs& pong) {
  const std::int64_t now = NetTime::UnixTime();
  // Sent at 1000, stamped 5060 by the server and back at 1100: rtt is 100 and the offset 4060 - 50
  // = 4010, taking both legs as equally long.
  const std::int64_t rtt = now - pong.pingTimestamp;
  rtts_.Add(static_cast<float>(rtt));
  // The server's clock minus ours at the middle of the round trip.
  skewTotal_ += (pong.timestamp - pong.pingTimestamp) - rtt / 2;
  ++pongs_;
  NetTime::rtt = rtts_.Average();
  NetTime::rttSd = rtts_.StandardDeviation();
  // The mean of all offsets summed so far, whereas rtt and rttSd cover only the window in rtts_.
  NetTime::skew = skewTotal_ / pongs_;
  OnPong.Raise();
}

void PingController::RequireSamples(std::int32_t n, std::function<void()> done) {
  // With enough pongs already counted, `done` runs before this returns.
  if (pongs_ >= n) {
    if (done) done();
    return;
  }
  auto token = std::make_shared<EventToken>(0);
  *token = OnPong.Add([this, n, token, done = std::move(done)] {
    if (pongs_ < n) return;
    OnPong.Remove(*token);
    if (done) done();
  });
}

void PingServer::OnEnable() {
  if (enabled_ || !router_) return;
  enabled_ = true;
  router_->RegisterRoute<PingArgs>(routes::Ping, [](const Peer& peer, std::int32_t, PingArgs ping) {
    peer.SendSnapshot(routes::Pong, PongArgs{ping.timestamp, NetTime::UnixTime()});
  });
}

void PingServer::OnDisable() {
  if (!enabled_) return;
  enabled_ = false;
  if (router_) router_->UnregisterRoute(routes::Ping);
}

}  // namespace cv
