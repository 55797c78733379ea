/*
 * Finds the light holder by a scene search whose result is kept and which is repeated while there
 * is none, and passes the session's caches on to the shelf when one is set.
 */
#include "hangar/scene/hangar_controller.h"

#include "platform/scene/scene.h"

namespace cv {

cv::Hangar3D* HangarController::Hangar3D() {
  if (!hangarComponent) hangarComponent = FindObjectOfType<cv::Hangar3D>();
  return hangarComponent.Get();
}

void HangarController::Inject(const MetagameCacheCollection& caches, LootboxCollection* lootboxes) {
  if (LootboxInventory) LootboxInventory->Inject(caches, lootboxes);
}

}  // namespace cv
