#pragma once
// Flies a missile on the tick clock (MissileGuidance), lets a flare of its
// target deflect it, and deals its damage on contact. A missile explodes on
// its first contact (or after 600 ticks, without damage) and is removed half
// a second later; it passes through its own shooter.
#include <cstdint>

#include "combat/data/jet_tuning_data.h"
#include "combat/weapons/missile_component.h"
#include "combat/weapons/missile_guidance.h"
#include "match/net/clock.h"
#include "platform/physics/collider_components.h"

namespace cv {

class MissileMovementSystem : public Component, public ITriggerHandler {
 public:
  static constexpr std::int32_t ExpirationTick = MissileGuidance::ExpirationTick;
  static constexpr std::int32_t FollowTick = MissileGuidance::FollowTick;
  static constexpr float RemoveDelay = 0.5f;

  MissileMovementSystem() = default;
  MissileMovementSystem(const MissileMovementSystem& other)
      : Component(other), ITriggerHandler(other), flareData(other.flareData), clock_(other.clock_) {}

  const FlareData* flareData = nullptr;  // authored
  std::int32_t ticks = 0;
  bool disposed = false;
  bool hit = false;

  Clock* GetClock() const { return clock_; }
  // Follows the clock's tick event while enabled.
  void SetClock(Clock* clock);

  void HandleTick(std::int32_t deltaTick);
  void SimulateTick();
  void HandleFlare();
  void Collide();
  void OnTriggerEnter(ColliderComponent& other) override;

  MissileComponent* GetMissileComponent() const { return missileComponent_.Get(); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override { tick_.Reset(); }

 private:
  void Subscribe();

  Clock* clock_ = nullptr;
  Ref<MissileComponent> missileComponent_;
  EventSubscription<std::int32_t> tick_;
  bool flareSubscribed_ = false;
};

}  // namespace cv
