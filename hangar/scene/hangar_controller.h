#pragma once
// The hangar scene's root for the menus: the scene objects the menu screens
// drive (the camera focus manager, the orbit and upgrade cameras, the
// shelf), and the lighting holder. The screen factory finds it when the
// hangar scenes have loaded and hands it the session's caches and the
// lootbox catalogue.
#include "app/factory/view_controller_factory.h"
#include "hangar/scene/camera_focus_manager.h"
#include "hangar/scene/lootbox_inventory.h"

namespace cv {

// The two light groups: the ordinary lighting, and the one used while the
// shelf is in close-up.
class Hangar3D final : public Component {
 public:
  Ref<GameObject> MainLights;
  Ref<GameObject> LootboxLights;
};

class HangarController final : public Component, public IHangarController {
 public:
  // Where the displayed aircraft is placed; the orbit camera's target.
  Ref<Transform> aircraftPivot;
  Ref<cv::CameraFocusManager> CameraFocusManager;
  Ref<cv::HangarCamera> HangarCamera;
  Ref<cv::UpgradeCamera> UpgradeCamera;
  Ref<cv::LootboxInventory> LootboxInventory;
  Ref<cv::Hangar3D> hangarComponent;

  // Found among the loaded scenes on first use.
  cv::Hangar3D* Hangar3D();
  void Inject(const MetagameCacheCollection& caches, LootboxCollection* lootboxes) override;
};

}  // namespace cv
