#pragma once
// The aircraft model as the jet systems see it. On the server only the
// slots, the aircraft node and the collider matter; the presentation
// operations (control surfaces, flames, smoke, effects) are no-ops here and
// belong to the drawing side.
//
// A gameplay model template is laid out as:
//   root               GameplayAircraftVisualsController
//     Jet              jetTransform: the node the systems move and aim with
//       Collider       a trigger collider + CollisionReference (layer "Plane")
//       Model          jetModelContainer (level-of-detail meshes)
//     MissilePorts     GameplayAircraftVisualContainer: one child per port
//     GunPorts         GameplayAircraftVisualContainer: one child per gun
//     Afterburners, BreakParticles   containers of effect slots
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "combat/health/collision_reference.h"
#include "platform/scene/game_object.h"

namespace cv {

class IGameplayAircraftVisuals {
 public:
  virtual ~IGameplayAircraftVisuals() = default;
  virtual Transform* NextMissilePortTransform(std::int32_t missileCount) = 0;
  virtual Transform* NextGunSlotTransform(std::int32_t bulletCount) = 0;
  virtual Transform* GetJetTransform() = 0;
  virtual CollisionReference* GetJetCollisionReference() = 0;
  // Presentation hooks: a model without moving parts or effects (the server's,
  // a ship's) leaves them as they are.
  virtual void UpdateRudder(float /*rudderRotation*/) {}
  virtual void UpdateElevators(float /*elevatorRotation*/) {}
  virtual void UpdateWingRotators(float /*speedIntensity*/) {}
  virtual void UpdateFlaps(float /*flapLeftRotation*/, float /*flapRightRotation*/) {}
  virtual void UpdateAfterBurn(float /*intensity*/) {}
  virtual void UpdateThrustChange(float /*currentThrust*/, float /*thrustChangeSpeed*/) {}
  virtual void UpdateBreak(bool /*isBreaking*/) {}
  virtual void PlayFlareVfx() {}
  virtual void SetDamageEffectVfx(bool /*state*/) {}
  virtual void SetHealEffectVfx(bool /*state*/) {}
  virtual void SetShieldEffectVfx(bool /*state*/) {}
};

// A node whose direct children are slots.
class GameplayAircraftVisualContainer : public Component {
 public:
  std::vector<Transform*> GetChildrenTransforms() const { return transform()->children(); }
};

// Shown for 0.02 s after each shot, turned a further 30° about the barrel.
class MuzzleFlashVisual : public Component {
 public:
  static constexpr float FlashDuration = 0.02f;
  float flashTimer = 0.0f;
  void Flash();

 protected:
  void Update() override;
};

class GameplayAircraftVisualsController : public Component, public IGameplayAircraftVisuals {
 public:
  // Authored references (into the model's own hierarchy).
  Ref<Transform> jetTransform;
  Ref<CollisionReference> jetCollisionReference;
  Ref<GameplayAircraftVisualContainer> missilePortsContainer;
  Ref<GameplayAircraftVisualContainer> gunPortsContainer;
  Ref<GameplayAircraftVisualContainer> afterburnerContainer;
  Ref<GameplayAircraftVisualContainer> breakParticlesContainer;
  std::string muzzleFlashParticlePrefab;  // template name; empty: a bare MuzzleFlashVisual node

  // Built by Setup.
  std::vector<Ref<Transform>> missilePorts, gunPorts, afterburners, breakTransforms;
  std::vector<Ref<MuzzleFlashVisual>> muzzleFlashVisuals;

  // Once, right after the model is made: hits on the model's collider count
  // against `collisionEntity` (the jet's root).
  void Setup(GameObject* collisionEntity);
  void SetPauseParticles(bool) {}

  IGameplayAircraftVisuals* GameplayAircraftVisuals() { return this; }

  Transform* NextMissilePortTransform(std::int32_t missileCount) override;
  Transform* NextGunSlotTransform(std::int32_t bulletCount) override;
  Transform* GetJetTransform() override { return jetTransform.Get(); }
  CollisionReference* GetJetCollisionReference() override { return jetCollisionReference.Get(); }
};

struct AircraftPrefabData {
  std::string aircraftPrefabDataId;
  std::string gameplayPrefab;      // template name of the match model
  std::string presentationPrefab;  // template name of the hangar model
};

class AircraftPrefabsCollection {
 public:
  AircraftPrefabData fallbackData;
  std::vector<AircraftPrefabData> aircraftPrefabs;

  // Builds the lookup; a repeated id throws std::invalid_argument.
  void Initialize();
  // fallbackData for an unknown (or empty) id.
  const AircraftPrefabData& GetAircraftTypeById(std::string_view id) const;
  const AircraftPrefabData& GetRandomAircraft();

 private:
  std::unordered_map<std::string, std::size_t> aircraftPrefabsDictionary_;
  std::mt19937 random_;
};

}  // namespace cv
