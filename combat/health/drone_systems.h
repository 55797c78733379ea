#pragma once
// The practice targets of the offline tutorial: a drone with one life that
// blows up when hit hard or destroyed, and turns to face the player's jet.
#include <cstdint>
#include <string>

#include "combat/health/health_component.h"
#include "combat/visuals/explosion_effects.h"
#include "platform/core/event.h"
#include "platform/scene/game_object.h"

namespace cv {

class TargetableComponent;

class DroneHealthSystem : public Component {
 public:
  // A hit above this shows an explosion even when the drone survives.
  static constexpr float BigHit = 20.0f;

  std::int32_t startingHealth = 100;  // authored
  // Its jet explosion template is what a hard hit shows.
  const ExplosionEffectData* explosionEffectData = nullptr;
  Ref<TargetableComponent> targetableComponent;
  Ref<Component> radarEntity;  // optional
  Ref<HealthComponent> healthComponent;

  bool IsDisabled() const { return disabled_; }

  void Setup();
  void DisableDrone();
  void RespawnDrone();

  Event<> OnDroneDestroyed;

 protected:
  // Listens to its health while enabled: the health component is a sibling,
  // freed with the object.
  void OnEnable() override { Subscribe(); }
  void OnDisable() override { damaged_.Reset(); }

 private:
  void Subscribe();
  void HandleDamaged(float amount);

  EventSubscription<const DamageSource&, float> damaged_;
  bool disabled_ = false;
};

// Turns the drone every frame so that it faces the player's jet horizontally.
class DroneMoveSystem : public Component {
 protected:
  void Update() override;
};

}  // namespace cv
