#pragma once
// A jet's life cycle around its HealthComponent: crash detection (anything
// but a bullet or missile entering the model's trigger), the respawn
// count-down after a destruction while lives remain, and switching the jet's
// systems off (Kill) and on (Revive). The match controllers decide when to
// call Kill and Revive; this system only says when a revive is allowed.
#include "combat/health/health_component.h"
#include "combat/data/jet_health_data.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_system.h"
#include "match/net/input_component.h"

namespace cv {

class JetEnhancementSystem;
class JetMissileSystem;
class MachineGunSystem;
class TargetableComponent;

class JetHealthSystem : public JetSystem {
 public:
  // A crash's nominal damage. It always destroys: see HandleAutoDestruct.
  static constexpr float CrashDamage = 9999.0f;

  const JetHealthData* jetHealthData = nullptr;  // authored
  Ref<HealthComponent> healthComponent;
  Ref<IdComponent> idComponent;
  Ref<InputComponent> inputComponent;
  Ref<PhysicsComponent> physicsComponent;
  Ref<TargetableComponent> targetableComponent;
  Ref<JetEnhancementSystem> enhancementSystem;
  Ref<JetMissileSystem> missileSystem;
  Ref<MachineGunSystem> machineGunSystem;
  // The jet's radar entry, when the HUD gave it one.
  Ref<Component> radarEntity;
  Ref<CollisionReference> collisionReference;
  Ref<GameObject> model;

  void SystemSetup() override;
  void Kill();
  void Revive();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void HandleDestroyed();
  void HandleTriggerEntered(ColliderComponent& other);
  void HandleAutoDestruct();
  void Subscribe();
  void SetSystemsEnabled(bool enabled);

  EventSubscription<const DamageSource&> destroyed_;
  EventToken triggerToken_ = 0;
  Ref<CollisionReference> subscribedReference_;
  EventSubscription<> autoDestruct_;
};

}  // namespace cv
