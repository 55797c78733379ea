#pragma once
// The target screen, the alerts, the radar and the toasts of the
// "GameplayView" template, over the stand-in sprites.
#include <string>

#include "app/data/map_textures_asset.h"
#include "platform/math/vector2.h"

namespace cv {

class GameplayView;
class RadarSystem;
class Transform;

void BuildMarkers(GameplayView& view, Transform* hud);
void BuildRadar(GameplayView& view, Transform* hud);
// A radar of `size` units across with its three presentations, its pin
// template and its tap button: the HUD's and the full map's.
RadarSystem* BuildRadarNode(const std::string& name, Transform* parent, Vector2 position, float size);
void BuildToasts(GameplayView& view, Transform* hud);

// The maps the match's radar draws, as the client authors them: "MatchMap"
// covers the arena of the match scenes.
const MapTexturesAsset& AuthoredMapTextures();

}  // namespace cv
