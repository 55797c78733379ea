#pragma once
// The target screen, the alerts, the radar and the toasts of the
// "GameplayView" template, over the stand-in sprites.
#include "app/data/map_textures_asset.h"

namespace cv {

class GameplayView;
class Transform;

void BuildMarkers(GameplayView& view, Transform* hud);
void BuildRadar(GameplayView& view, Transform* hud);
void BuildToasts(GameplayView& view, Transform* hud);

// The maps the match's radar draws, as the client authors them: "MatchMap"
// covers the arena of the match scenes.
const MapTexturesAsset& AuthoredMapTextures();

}  // namespace cv
