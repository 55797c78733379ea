#pragma once
// The machine gun. AutoShootSystem (own jet, computer jets) picks every
// frame where to shoot and what to propose for a missile lock and writes it
// into the input buffer; the input travels with the snapshots, and
// MachineGunSystem (every living jet) fires from each snapshot's aim and
// trigger at the configured rate. Bullets are local objects on every
// machine: they fly on the tick clock, live at most 200 ticks and deal
// damage when their trigger touches a jet's collider.
#include <cstdint>
#include <vector>

#include "combat/jets/jet_system.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/jets/targeting.h"
#include "combat/weapons/damage_source.h"
#include "match/net/clock.h"
#include "match/net/input_component.h"
#include "platform/physics/collider_components.h"
#include "platform/physics/physics_layers.h"

namespace cv {

class MachineGunComponent : public GameComponent<MachineGunComponent> {
 public:
  Vector3 targetPosition;
  bool shooting = false;
  // Server, jets of connected players: their bullets strike the
  // lag-compensation echoes.
  bool echo = false;
};

class AutoShootSystem : public JetSystem {
 public:
  const JetWeaponData* jetWeaponData = nullptr;
  const BulletData* bulletData = nullptr;
  Ref<Transform> jetTransform;
  float minMachineGunCos = 1.0f;
  float minMissileCos = 1.0f;

  // The enemies the HUD shows as in sight, listed when asked: the server
  // never asks, and listing every enemy for every jet every frame was most
  // of the aim's work in a large match.
  const std::vector<TargetableComponent*>& VisibleTargets() const;

  void SystemSetup() override;
  void SystemUpdate() override;
  // Where a bullet fired now from the model meets t moving straight on; NaN
  // when it cannot (t then never becomes the gun point).
  Vector3 GetLeadingPosition(const TargetableComponent& t) const;
  bool CanShootMachineGun(const TargetableComponent& t) const;

 protected:
  void Awake() override;

 private:
  bool IsEnemy(const TargetableComponent& t) const;
  Transform* Node() const { return jetTransform ? jetTransform.Get() : transform(); }

  mutable std::vector<TargetableComponent*> visibleTargets_;
  Ref<InputComponent> inputComponent_;
  Ref<TargetComponent> targetComponent_;
  Ref<TeamComponent> teamComponent_;
};

class BulletComponent : public Component {
 public:
  Ref<GameObject> shooter;
  float damageMultiplier = 1.0f;
  bool echo = false;
  Event<> OnHit;
  void Hit() { OnHit.Raise(); }
};

class BulletMovementSystem : public Component, public ITriggerHandler {
 public:
  static constexpr std::int32_t ExpirationTick = 200;
  static constexpr float RemoveDelayAfterHit = 0.5f;

  BulletMovementSystem() = default;
  BulletMovementSystem(const BulletMovementSystem& other)
      : Component(other), ITriggerHandler(other), data(other.data), defaultMask(other.defaultMask),
        echoMask(other.echoMask), clock_(other.clock_) {}

  const BulletData* data = nullptr;
  std::int32_t defaultMask = LayerMask::Bit(PhysicsLayer::Plane);
  std::int32_t echoMask = LayerMask::Bit(PhysicsLayer::Echo);
  std::int32_t ticks = 0;
  bool disposed = false;
  bool hit = false;

  void SetClock(Clock* clock);
  void HandleTick(std::int32_t deltaTick);
  void Collide();
  void OnTriggerEnter(ColliderComponent& other) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override { tick_.Reset(); }

 private:
  Clock* clock_ = nullptr;
  Quaternion headingRotation_{};  // the rotation heading_ was worked out for
  Vector3 heading_{};
  bool headingKnown_ = false;
  Ref<SphereCollider> sphereCollider_;
  Ref<BulletComponent> bulletComponent_;
  EventSubscription<std::int32_t> tick_;
};

class MachineGunSystem : public JetSystem {
 public:
  static constexpr float MaxTargetAngle = 30.0f;

  const JetWeaponData* jetWeaponData = nullptr;
  Clock* clock = nullptr;  // given to every bullet
  bool shooting = false;
  std::int32_t count = 0;
  float cooldown = 0.0f;
  bool machineGunSoundPlaying = false;

  Event<> OnBulletHit;
  Event<BulletComponent*> OnShot;

  void HandleInput(const InputComponent::Snapshot& s);
  void SetShooting(bool value);
  float GetTargetAngle(const Vector3& p) const;
  Transform* GetNextSlot();
  // One frame of firing with frame time dt (Update passes the frame's).
  void Fire(float dt);
  MachineGunComponent* GetMachineGunComponent() const { return machineGunComponent_.Get(); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  Ref<InputComponent> inputComponent_;
  Ref<MachineGunComponent> machineGunComponent_;
  EventSubscription<const InputComponent::Snapshot&> snapshot_;
};

}  // namespace cv
