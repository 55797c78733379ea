#pragma once
// What a device does with the server's messages: keep them on a timeline and
// act on them a fixed number of ticks after the server's stamp, so that every
// device shows the same thing at the same tick.
#include <cstdint>
#include <functional>
#include <vector>

#include "shell/log/logger.h"
#include "match/net/match_routes.h"
#include "match/timeline/timeline.h"

namespace cv {

// Ticks after the server's stamp at which devices replay other jets,
// missiles, ships and match events.
inline constexpr std::int32_t RemoteReplayDelay = netcode::ReplayDelay;
// Ticks after the server's stamp at which the own jet takes the server's
// damage and heal (its input reaches the server that much after it runs here).
inline constexpr std::int32_t OwnJetReplayDelay = netcode::RollbackDelay;

// Parameterless actions waiting for their tick.
class ReplayEvents {
 public:
  using Action = std::function<void()>;

  void Add(std::int32_t tick, Action action) { events_.Add(tick, std::move(action)); }

  // Runs every action due at or before `tick` in ascending tick order (within
  // one tick the latest added first) and drops them. They are taken off
  // first, so an action may add more (those wait for the next call). One
  // that throws is logged and the rest still run.
  void RunDue(std::int32_t tick) {
    due_.clear();
    for (auto point : events_.GetRange(INT32_MIN, tick == INT32_MAX ? tick : tick + 1)) due_.push_back(std::move(point));
    if (due_.empty()) return;
    events_.RemoveBefore(tick == INT32_MAX ? tick : tick + 1);
    for (auto& point : due_) {
      try {
        if (point.data) point.data();
      } catch (const std::exception& e) {
        Logger::Error(e, "[Replay] An action of tick {0} failed", point.tick);
      }
    }
    due_.clear();
  }

  void Clear() { events_.Clear(); }
  bool Empty() const { return events_.Empty(); }

 private:
  Timeline<Action> events_;
  std::vector<Timeline<Action>::Point> due_;
};

}  // namespace cv
