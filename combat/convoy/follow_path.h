#pragma once
// Sails an object along its route by the match tick alone, so every machine
// shows the convoy at the same place at the same tick: at tick count n the
// object stands at the fraction n × 0.025 / StartingEta of the route's length.
#include <cstdint>

#include "combat/data/ship_data.h"
#include "match/net/clock.h"
#include "platform/core/event.h"
#include "platform/math/bezier_path.h"
#include "platform/scene/game_object.h"

namespace cv {

class FollowPath : public Component {
 public:
  const ShipData* shipData = nullptr;  // authored
  const BezierPath* path = nullptr;    // authored route
  Clock* clock = nullptr;              // authored
  std::int32_t elapsedTicks = 0;
  bool done = false;

  FollowPath() = default;
  FollowPath(const FollowPath& other)
      : Component(other), shipData(other.shipData), path(other.path), clock(other.clock) {}

  float ElapsedTime() const { return static_cast<float>(elapsedTicks) * Clock::DeltaTime; }
  float Eta() const;

  Event<> OnArrive;

  void OnTick(std::int32_t deltaTick);

 protected:
  void OnEnable() override { Subscribe(); }
  void Start() override { Subscribe(); }
  void OnDisable() override { tick_.Reset(); }

 private:
  void Subscribe();
  EventSubscription<std::int32_t> tick_;
};

}  // namespace cv
