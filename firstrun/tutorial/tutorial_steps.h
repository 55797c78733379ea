#pragma once
// The nine step classes of the offline tutorial, each teaching one control:
// wait, steer, fly to a drone, lock on, fire a missile, switch to a stronger
// missile, fire it, shoot drones with the gun, dodge a missile, dodge one with
// a flare. Every OnStart clears the step's per-attempt flags, so a step that
// runs again after a reset starts afresh.
#include <cstdint>
#include <string>
#include <vector>

#include "combat/data/jet_tuning_data.h"
#include "firstrun/tutorial/tutorial_step.h"
#include "platform/core/event.h"
#include "platform/scene/game_object.h"

namespace cv {

class AutoShootSystem;
class Clock;
class DroneHealthSystem;
class FlareComponent;
class InputComponent;
class JetMissileSystem;
class MissileComponent;
class MissileReloadComponent;
class PlayerJetComponent;
class TargetComponent;
class TargetableComponent;

class TutorialStepIdle final : public TutorialStep {
 public:
  float idleTime = 1.0f;
  Ref<PlayerJetComponent> playerJet;
  Ref<Transform> jetInitialPosition;
  float timePassed = 0.0f;

  void OnPopup() override;
  void OnStart() override;
  void Update(float deltaTime) override { timePassed += deltaTime; }
  bool IsFinished() override { return timePassed >= idleTime; }
};

// Teaches the stick and chooses the vertical inversion from the player's
// first movement: the bubble asks to move up, so a player who pulls down
// gets inverted steering, kept for every later match.
class TutorialAirplaneControl final : public TutorialStep {
 public:
  static constexpr float MovementThreshold = 0.01f;
  float idleTimeLimit = 3.0f;
  Ref<DroneHealthSystem> movementTutorialDrone;
  Ref<InputComponent> inputComponent;
  bool hasMoved = false;
  float idleTime = 0.0f;

  void OnStart() override;
  void Update(float deltaTime) override;
  void CleanUp() override;
  bool IsFinished() override { return idleTime >= idleTimeLimit; }
};

class TutorialAirplaneTargetApproximation final : public TutorialStep {
 public:
  float reachDistance = 300.0f;
  Ref<PlayerJetComponent> playerJet;
  Ref<Transform> playerJetInitialPosition;
  Ref<DroneHealthSystem> droneTarget;

  void OnPopup() override;
  void OnStart() override;
  bool IsFinished() override;
  // The player must not fly past the drone.
  bool SanityCheck() override;
};

class TutorialTargeting final : public TutorialStep {
 public:
  Ref<DroneHealthSystem> droneTarget;
  const JetWeaponData* jetWeaponData = nullptr;
  Ref<TargetComponent> playerTargetComponent;
  Ref<AutoShootSystem> playerAutoShootSystem;

  void OnStart() override;
  bool IsFinished() override;
  bool SanityCheck() override;
};

// Fire a missile and hit the drone. A miss fails only once nothing is in
// flight and no hit came within 2 s of it.
class TutorialMissileLaunch : public TutorialStep {
 public:
  static constexpr float ResultDelay = 2.0f;
  Ref<JetMissileSystem> _jetMissileSystem;
  Ref<DroneHealthSystem> droneTarget;
  bool missedShot = false, finished = false, missileHit = false;
  std::int32_t missilesShot = 0;

  void OnStart() override;
  void CleanUp() override;
  bool IsFinished() override { return finished; }
  bool SanityCheck() override { return !missedShot; }

 protected:
  virtual void ShowButtons(bool visible);
  virtual void SubscribeShots();
  virtual void UnsubscribeShots();
  void HandleShot();
  void HandleHit();
  void HandleMissed();

  EventToken shotToken_ = 0, hitToken_ = 0, missedToken_ = 0;
  bool subscribed_ = false;
};

// The launch step counting missiles actually launched; shows only the
// missile button. No slot of the tutorial uses it.
class TutoriaBufflMissileLaunch final : public TutorialMissileLaunch {
 protected:
  void ShowButtons(bool visible) override;
  void SubscribeShots() override;
  void UnsubscribeShots() override;
};

class TutorialSwitchMissile final : public TutorialStep {
 public:
  static constexpr const char* StrongMissileId = "missile_strong";
  Ref<MissileReloadComponent> missileReloadComponent;
  bool finished = false;

  void OnStart() override;
  void CleanUp() override;
  bool IsFinished() override { return finished; }

 private:
  EventToken switchToken_ = 0;
  bool subscribed_ = false;
};

class TutorialMachineGunTargets final : public TutorialStep {
 public:
  static constexpr float FinishDelay = 2.0f;
  Ref<PlayerJetComponent> playerJet;
  Ref<Transform> playerJetMachineGunStepPosition;
  std::vector<Ref<DroneHealthSystem>> targets;
  bool destroyedTargets = false, finished = false;

  void OnPopup() override;
  void OnStart() override;
  void Update(float deltaTime) override;
  void CleanUp() override;
  bool IsFinished() override { return finished; }
  bool SanityCheck() override;
};

// Turn away from an incoming missile: finished 2 s after it misses, failed
// once it hits, whatever it reports after.
class TutorialAvoidingMissile : public TutorialStep {
 public:
  static constexpr float AvoidDelay = 2.0f;
  static constexpr float MissileSpeed = 100.0f;
  Missile tutorialMissile;
  Clock* clock = nullptr;
  Ref<Transform> playerInitialPosition, missileInitialPosition;
  std::string enemyMissileTemplate = "Missile";
  Ref<TargetableComponent> playerTargeteableComponent;
  Ref<MissileComponent> missileComponent;
  bool missileHit = false, avoidedMissile = false;

  void OnPopup() override;
  void OnStart() override;
  void CleanUp() override;
  bool IsFinished() override { return avoidedMissile; }
  bool SanityCheck() override { return !missileHit; }

 protected:
  void LaunchMissile();
  void DestroyMissile();
};

// Dodge a missile with a flare: the missile stops in flight one frame after
// the step starts, until the flare.
class TutorialUsingFlare final : public TutorialAvoidingMissile {
 public:
  Ref<FlareComponent> playerFlareComponent;
  bool paused = false;

  void OnStart() override;
  void Update(float deltaTime) override;
  void CleanUp() override;

 private:
  EventToken flareToken_ = 0;
  bool subscribed_ = false;
};

}  // namespace cv
