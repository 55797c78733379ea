#pragma once
// Flushes the input every 2 ticks wherever it is produced locally (the own
// jet, computer-controlled jets, a disconnected player's jet on the server).
// After a multi-tick jump it flushes once and again 2 ticks later.
#include <cstdint>

#include "match/net/input_component.h"
#include "match/net/match_routes.h"
#include "platform/scene/object.h"

namespace cv {

class InputFlushSystem : public Component {
 public:
  static constexpr std::int32_t FlushInterval = netcode::FlushInterval;

  InputFlushSystem() = default;
  InputFlushSystem(const InputFlushSystem& other) : Component(other), lastTick(other.lastTick), clock_(other.clock_) {}

  std::int32_t lastTick = 0;

  Clock* GetClock() const { return clock_; }
  void SetClock(Clock* clock);
  void OnTick(std::int32_t deltaTick);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override { tickSubscription_.Reset(); }

 private:
  void Subscribe();
  Ref<InputComponent> component_;
  Clock* clock_ = nullptr;
  EventSubscription<std::int32_t> tickSubscription_;
};

}  // namespace cv
