#pragma once
// "HangarScene", built in code: the camera object with its four behaviours
// and the focus manager, the aircraft pivot, "ViewPositions" with one child
// per UpgradePartName, the customisation and shelf views, the lootbox shelf
// with five slots, and Hangar3D with its two light groups. The art is
// placeholder boxes; a lootbox's model is the template the catalogue names,
// and one placeholder box template per quality is registered under
// BoxModelName(quality).
#include <string>

namespace cv {

class LootboxQuality;

class HangarScene {
 public:
  static constexpr const char* SceneName = "HangarScene";
  static constexpr int SlotCount = 5;

  // Registers the scene and the placeholder box templates.
  static void Register();
  static std::string BoxModelName(const LootboxQuality& quality);
};

}  // namespace cv
