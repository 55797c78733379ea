#pragma once
// The HUD radar: one pin per RadarEntity, moved every frame over a map of
// the arena, zooming by itself so that the PinsDesired nearest followed
// objects stay inside. Three presentations share it: heading-up (the map
// turns), north-up (the arrow turns) and the whole map at a fixed scale.
// The radar plane is the world's horizontal one: world x to radar x, world
// z to radar y.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data/map_textures_asset.h"
#include "shell/settings/settings.h"
#include "app/ui/pools/pool_factory.h"
#include "combat/jets/radar_entity.h"
#include "hud/markers/radar_data.h"
#include "hud/player_hud_sub_view.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace cv {

class Camera;

class RadarPin : public Component {
 public:
  Ref<Image> image;
  bool followPin = true;

  // `teamType` is the viewer's team.
  void Setup(Team teamType, RadarEntity* entity, float scale, bool follow);
  void UpdatePin(const RadarEntity* entity, float scale);
  void Show() { gameObject()->SetActive(true); }
  void Hide() { gameObject()->SetActive(false); }
  bool FollowPin() const { return followPin; }

 private:
  // The heading's turn and the object's rotation it was worked out from (by
  // bits): an object that did not turn since its last frame costs no angles.
  bool headingKnown_ = false;
  Quaternion headingFrom_;
  Quaternion headingTurn_;
};

// One presentation's nodes, authored under the radar.
class RadarMask : public Component {
 public:
  Ref<RectTransform> maskPivot, backgroundMap, grid, display, playerPivot, viewBoundLeft, viewBoundRight;
  Ref<Image> backgroundMapImage, viewBackground;
};

struct RadarMaskSetting {
  SpritePtr maskTexture;
  Color maskColor = Color::white();
};

class RadarSystem : public PlayerHudSubView {
 public:
  static constexpr int PinPoolSize = 6;

  // Authored.
  const MapTexturesAsset* mapTexturesData = nullptr;
  const RadarData* data = nullptr;
  Ref<RadarPin> pinPrefab;
  Ref<Image> radarMaskImage;
  Ref<RadarMask> dynamicOrientationMask, fixedOrientationMask, fullMapMask;
  RadarMaskSetting dynamicMaskSetting, fixedMaskSetting, fullMapSetting;
  float gridScaleMin = 0.5f, gridScaleMax = 2.0f;
  float radarSize = 200.0f;  // the radar's diameter in radar units
  Ref<Button> button;         // a tap raises OnClick

  Event<> OnClick;

  // Run time.
  Ref<Camera> playerCamera;
  Ref<TeamComponent> playerTeamComponent;
  std::map<RadarPin*, Ref<RadarEntity>> entities;
  std::vector<float> distances;
  float scale = 0.0f;
  std::shared_ptr<PoolFactory::Pool<RadarPin>> pinPool;  // made at the start
  std::optional<MapTextureData> mapData;  // none: an unknown map id
  RadarType radarType = RadarType::DynamicOrientation;
  Ref<RadarMask> radarMask;
  const RadarMaskSetting* radarMaskSetting = nullptr;
  float fixedScale = 0.0f;

  // Must run before the radar is first active (creation parents the pins
  // to the current mask). An unknown map id is logged; the radar then
  // draws no map and the match goes on.
  void Setup(TeamComponent* playerTeam, Camera* camera, RadarType type, const std::string& mapTextureId);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void HandleCreated(RadarEntity* entity);
  void ReleasePin(RadarPin* pin);
  Team ViewerTeam() const { return playerTeamComponent ? playerTeamComponent->team : Team::None; }

  bool started_ = false;
  EventToken createToken_ = 0, clickToken_ = 0;
  struct EntityTokens {
    Ref<RadarEntity> entity;
    EventToken show = 0, hide = 0, remove = 0;
  };
  std::map<RadarPin*, EntityTokens> tokens_;
};

}  // namespace cv
