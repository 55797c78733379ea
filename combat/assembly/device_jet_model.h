#pragma once
// The device's aircraft model and effect templates: the plain gameplay
// model (slots, collider) with two levels of detail, each carrying its own
// moving parts (flaps, elevators, rudder, swing-wing pivots, nozzle), the
// wing-tip trail anchors, the afterburner, brake and muzzle-flash effects,
// the enhancement auras, the shield and the flares, and a customisable body
// whose albedo the match bakes. Meshes of the body are left empty: the
// client's drawing dresses them (tools/match_view). Plus the explosion and
// the wreck the ExplosionEffectData lists.
#include <string_view>

#include "combat/assembly/jet_factory.h"
#include "combat/data/catalogues.h"
#include "combat/visuals/explosion_effects.h"
#include "combat/visuals/jet_camera.h"

namespace cv {

class Camera;

class DeviceJetModel {
 public:
  static constexpr const char* Template = "DeviceJetModel";
  static constexpr const char* TrailTemplate = "JetTrail";
  static constexpr const char* AfterburnerTemplate = "JetAfterburner";
  static constexpr const char* BrakeTemplate = "JetBrakeParticles";
  static constexpr const char* MuzzleFlashTemplate = "JetMuzzleFlash";
  static constexpr const char* ExplosionTemplate = "AerialExplosion";
  static constexpr const char* WreckTemplate = "JetWreck";
  // Names of the body nodes under each level (the drawing fills their meshes).
  static constexpr const char* BodyNode = "Body";

  // Registers the templates and lists the explosion and the wreck in `explosions`.
  static void Register(ExplosionEffectData& explosions);

  // How the hangar shows an aircraft model slot (its prefab): the body's
  // shape (the drawing's stand-in jet of that number, the one the match
  // gives the aircraft too) and its colours. Unknown prefabs look like the
  // first aircraft's.
  struct PresentationLook {
    int shape = 0;
    Color body;
    Color panelLines;
  };
  static PresentationLook LookOf(std::string_view prefab);

  // Points the match at a device model per model slot of `aircraft`, each
  // with the albedo of its slot's look: an aircraft flies in the colours the
  // hangar shows it in. Registers those models; run after the match's
  // configuration (the catalogue's slots) is loaded.
  static void UseMatchModels(AircraftPrefabsCollection& prefabs, const AircraftData& aircraft);
  // The template name of a model slot's match model.
  static std::string MatchTemplateOf(std::string_view prefab);

  // The hangar's model of an aircraft model slot: the customisable body
  // alone (no flight parts) in the prefab's colours, its body node's mesh
  // left for the drawing to fill.
  static void BuildPresentation(GameObject& root, std::string_view prefab);

  // Before the jet's set-up: its animation and, on the own jet, the chase
  // camera's rig and the match camera under the jet.
  static void AddPresentation(GameObject& jet, bool own, const ExplosionEffectData* explosions,
                              const JetCameraData* cameraData, Camera* camera);
};

}  // namespace cv
