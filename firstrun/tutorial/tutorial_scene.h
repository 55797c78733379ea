#pragma once
// "TutorialScene" built in code: the player's jet, the target drones, the
// places the steps teleport to and the tutorial controller with its twelve
// steps, all with the values of the packaged asset
// "Tutorial/tutorial_scene.json" (times, distances, positions, popup and
// objective keys, analytics names, checkpoint and popup flags). The clock on
// the controller's object ticks while it is not paused.
#include <optional>
#include <string>

#include "platform/files/json.h"
#include "platform/scene/scene.h"

namespace cv {

class TutorialController;

inline constexpr const char* TutorialSceneName = "TutorialScene";
inline constexpr const char* TutorialSceneAsset = "Tutorial/tutorial_scene.json";

// The packaged document; nothing (logged) when it is missing or no JSON object.
std::optional<Json> LoadTutorialSceneDocument();

// Builds the scene from `document`. A step the document lacks keeps its
// class's defaults and is logged; the scene is always playable.
TutorialController* BuildTutorialScene(Scene& scene, const Json& document);

// Registers "TutorialScene", read from the packaged asset at each load.
void RegisterTutorialScene();

}  // namespace cv
