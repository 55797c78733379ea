#pragma once
// The map-capture scene's set-up: the map catalogue ready, the scene's own
// object on the attacking side, and its radar heading-up over "MatchMap".
#include "app/data/map_textures_asset.h"
#include "combat/jets/jet_components.h"
#include "hud/markers/radar_system.h"
#include "platform/render/camera.h"

namespace cv {

class MapConfigurationController : public Component {
 public:
  static constexpr const char* MapId = "MatchMap";

  MapTexturesAsset* mapTextures = nullptr;
  Ref<RadarSystem> radar;
  Ref<Camera> camera;

 protected:
  // On the first enable rather than on Awake, so the authored fields are set.
  void OnEnable() override {
    if (done_) return;
    done_ = true;
    if (mapTextures) mapTextures->Initialize();
    auto* team = GetComponent<TeamComponent>();
    if (!team) team = gameObject()->AddComponent<TeamComponent>();
    team->team = Team::Attacker;
    if (RadarSystem* r = radar.Get()) {
      r->mapTexturesData = mapTextures;
      r->Setup(team, camera.Get(), RadarType::DynamicOrientation, MapId);
    }
  }

 private:
  bool done_ = false;
};

}  // namespace cv
