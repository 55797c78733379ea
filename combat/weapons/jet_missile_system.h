#pragma once
// Launches a missile when the jet's input asks for one (a button on the
// device, a computer pilot's decision, a replayed request on the server).
// A launch needs a slot with ammo, a ready reload charge and a known missile
// type; it homes only on a target held for TimeToLock seconds. A launch
// processed late, or replayed with a head start (rush), is advanced at once
// to where it should be now.
#include <cstdint>
#include <string>
#include <vector>

#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_system.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/jets/targeting.h"
#include "combat/weapons/missile_component.h"
#include "combat/weapons/missile_reload_component.h"
#include "match/net/clock.h"
#include "match/net/input_component.h"

namespace cv {


class JetMissileSystem : public JetSystem {
 public:
  // Authored.
  const JetWeaponData* jetWeaponData = nullptr;
  const MissileData* missileData = nullptr;
  Clock* clock = nullptr;
  // Looked up on the jet when the system wakes.
  Ref<InputComponent> inputComponent;
  Ref<MissileReloadComponent> missileReloadComponent;
  Ref<PhysicsComponent> physicsComponent;
  Ref<TargetComponent> targetComponent;
  Ref<TeamComponent> teamComponent;
  float damageMultiplier = 1.0f;

  void HandleShootMissile(std::int32_t slotIndex, std::int32_t shotIndex, std::int32_t tick, std::int32_t rush);
  // The attack enhancement scales the missiles launched while it lasts.
  void ApplyDamageMultiplier(float factor) { damageMultiplier *= factor; }

  Event<MissileComponent*, std::int32_t> OnShot;  // the new missile, its shot index
  Event<> OnHit;
  Event<> OnMissed;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override { shootMissile_.Reset(); }

 private:
  EventSubscription<std::int32_t, std::int32_t, std::int32_t, std::int32_t> shootMissile_;
};

}  // namespace cv
