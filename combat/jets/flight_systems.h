#pragma once
// The flight systems of every jet: JetPhysicsSystem fixes the top speed and
// resets the jet at its spawn point; BasicMoveSystem and HybridMoveSystem
// each move the jet on every input snapshot of their own scheme (every jet
// carries both; the snapshot's scheme picks one).
#include "combat/jets/flight_model.h"
#include "combat/jets/jet_system.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/visuals/animation_component.h"
#include "match/net/input_component.h"

namespace cv {

class PhysicsComponent : public Component, public PhysicsState {
 public:
  // At revive: forward at half the top speed.
  void ResetVelocity() { velocity = transform()->forward() * (maxSpeed * 0.5f); }
};

class BasicMoveComponent : public Component, public BasicMoveState {};

class JetPhysicsSystem : public JetSystem {
 public:
  const JetMovementData* movementData = nullptr;

  PhysicsComponent* GetPhysicsComponent() const { return physicsComponent_.Get(); }

  // maxSpeed = thrust clamp × (1 - DragIdle) / DragIdle.
  void SystemSetup() override;
  // After placing the jet at a spawn point: half thrust at its steady speed.
  void Reset();
  static float GetStableVelocity(float thrust, float drag) { return PhysicsState::GetStableVelocity(thrust, drag); }

 protected:
  void Awake() override { physicsComponent_ = GetComponent<PhysicsComponent>(); }

 private:
  Ref<PhysicsComponent> physicsComponent_;
};

// Shared wiring of the two move systems: the snapshot subscription and the
// copy of the nodes' poses around one flight step.
class MoveSystemBase : public JetSystem {
 public:
  Ref<PhysicsComponent> physics;
  Ref<AnimationComponent> animation;
  Ref<InputComponent> inputComponent;
  const JetMovementData* jetMovementData = nullptr;
  Ref<Transform> jetTransform;
  FlightTurn turn;
  AircraftBaseManeuver baseManeuver;
  float maneuverLevel = 1.0f;

  void SystemSetup() override;
  virtual void HandleInput(const InputComponent::Snapshot& s) = 0;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override { snapshot_.Reset(); }
  FlightParams BaseParams() const;
  FlightPose ReadPose() const;
  void WritePose(const FlightPose& pose);

 private:
  EventSubscription<const InputComponent::Snapshot&> snapshot_;
};

class BasicMoveSystem : public MoveSystemBase {
 public:
  Ref<BasicMoveComponent> component;
  const BasicMoveData* basicMoveData = nullptr;
  bool paused = false;

  void HandleInput(const InputComponent::Snapshot& s) override;
  void OnPause(bool pause) override { paused = pause; }
  // When the tutorial moves the own jet.
  void ResetVelocity();

 protected:
  void Awake() override;
};

class HybridMoveSystem : public MoveSystemBase {
 public:
  const AdvancedMoveData* advancedMoveData = nullptr;
  void HandleInput(const InputComponent::Snapshot& s) override;
};

}  // namespace cv
