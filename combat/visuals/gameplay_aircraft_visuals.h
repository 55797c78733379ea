#pragma once
// The aircraft model as the jet systems see it. On the server only the
// slots, the aircraft node and the collider matter; a model without moving
// parts or effects (the server's, a ship's) leaves the presentation
// operations without effect.
//
// A gameplay model template is laid out as:
//   root               GameplayAircraftVisualsController
//     Jet              jetTransform: the node the systems move and aim with
//       Collider       a trigger collider + CollisionReference (layer "Plane")
//       Model          jetModelContainer (level-of-detail meshes)
//         LOD0, LOD1   the levels of the LODGroup, each with a LodJetParts
//     MissilePorts     GameplayAircraftVisualContainer: one child per port
//     GunPorts         GameplayAircraftVisualContainer: one child per gun
//     Afterburners, BreakParticles   containers of effect slots
//   trails             wing-tip anchors; the effects (auras, shield, flares)
// and GameplayAircraftEditorVisuals sit on the root.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "combat/health/collision_reference.h"
#include "combat/visuals/aircraft_effects.h"
#include "combat/visuals/lod_jet_parts.h"
#include "platform/render/lod_group.h"
#include "platform/render/sprite.h"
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

struct AircraftPaintjobData;

class GameplayAircraftVisualsController : public Component, public IGameplayAircraftVisuals {
 public:
  // Effect templates (template names; empty: none, a bare flash for the guns).
  std::string trailParticlePrefab, muzzleFlashParticlePrefab, afterBurnerPrefab, breakParticlePrefab;
  // Authored references (into the model's own hierarchy).
  Ref<Transform> jetTransform;
  Ref<Transform> jetModelContainer;
  Ref<CollisionReference> jetCollisionReference;
  Ref<GameplayAircraftVisualContainer> missilePortsContainer;
  Ref<GameplayAircraftVisualContainer> gunPortsContainer;
  Ref<GameplayAircraftVisualContainer> afterburnerContainer;
  Ref<GameplayAircraftVisualContainer> breakParticlesContainer;
  std::vector<Ref<Transform>> trails;
  Ref<ParticleSystem> enhancementHealEffect, enhancementDamageEffect, flareParticleSystem;
  Ref<VFXMeshGroupFader> shieldEffect;
  TrailGradient healTrailColour{Color(0.3f, 1.0f, 0.4f, 0.8f), Color(0.3f, 1.0f, 0.4f, 0.0f)};
  TrailGradient dmgTrailColour{Color(1.0f, 0.3f, 0.2f, 0.8f), Color(1.0f, 0.3f, 0.2f, 0.0f)};
  TrailGradient defaultTrailColour{Color(1.0f, 1.0f, 1.0f, 0.45f), Color(1.0f, 1.0f, 1.0f, 0.0f)};

  // Built by Setup.
  Ref<LODGroup> jetLodGroup;
  std::vector<LOD> jetLods;
  std::vector<Ref<LodJetParts>> lodJetParts;
  JetAnimationData jetAnimationData;
  std::vector<Ref<Transform>> missilePorts, gunPorts, afterburners, breakTransforms;
  std::vector<Ref<TrailRenderer>> trailRenderers;
  std::vector<Ref<MuzzleFlashVisual>> muzzleFlashVisuals;
  std::vector<Ref<AfterburnerEffect>> afterburnerEffects;
  std::vector<Ref<GameObject>> breakParticles;
  MaterialPropertyBlock materialPropertyBlock;

  // Once, right after the model is made: hits on the model's collider count
  // against `collisionEntity` (the jet's root).
  void Setup(GameObject* collisionEntity);
  void SetPauseParticles(bool pause);
  // Tints every level with the pattern (the aircraft tester's; matches bake instead).
  void SetPaintjobData(const AircraftPaintjobData& paintjobData);

  IGameplayAircraftVisuals* GameplayAircraftVisuals() { return this; }
  const std::vector<LOD>& JetLods() const { return jetLods; }

  Transform* NextMissilePortTransform(std::int32_t missileCount) override;
  Transform* NextGunSlotTransform(std::int32_t bulletCount) override;
  Transform* GetJetTransform() override { return jetTransform.Get(); }
  CollisionReference* GetJetCollisionReference() override { return jetCollisionReference.Get(); }
  void UpdateRudder(float rudderRotation) override;
  void UpdateElevators(float elevatorRotation) override;
  void UpdateWingRotators(float speedIntensity) override;
  void UpdateFlaps(float flapLeftRotation, float flapRightRotation) override;
  void UpdateAfterBurn(float intensity) override;
  void UpdateThrustChange(float currentThrust, float thrustChangeSpeed) override;
  void UpdateBreak(bool isBreaking) override;
  void PlayFlareVfx() override;
  void SetDamageEffectVfx(bool state) override;
  void SetHealEffectVfx(bool state) override;
  void SetShieldEffectVfx(bool state) override;

 private:
  void SetTrails(const TrailGradient& gradient);
  bool lodPartsBuilt_ = false;
};

struct AircraftPrefabData {
  std::string aircraftPrefabDataId;
  std::string gameplayPrefab;      // template name of the match model
  std::string presentationPrefab;  // template name of the hangar model
  SpritePtr renderImage{};           // a picture of the aircraft for menus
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
