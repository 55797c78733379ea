#pragma once
// The menu state in which the hangar camera looks at the chest shelf: the
// shelf lighting on, the shelf in close-up, and a tap on a slot opens the
// lootbox popup for the chest in it (the slot index is the position in the
// lootbox cache's list). Left through the top bar's back button.
#include "app/model/lootbox_collection.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/topbar/top_bar_view_controller.h"
#include "hangar/lootbox/lootbox_inventory_view.h"
#include "hangar/scene/hangar_controller.h"

namespace cv {

class LootboxInventoryViewController final : public TopBarViewControllerImplementation<LootboxInventoryView> {
 public:
  static constexpr const char* ViewTitleKey = "chests";

  LootboxInventoryViewController(const LootboxInventoryView* viewTemplate, ISceneWireframe& wireframe,
                                 ViewControllerFactory& vcFactory, HangarController* hangarController,
                                 MetagameCacheCollection cacheCollection,
                                 MetagameRequestorCollection requestorCollection,
                                 MetagameConfigCollection& configCollection, LootboxCollection* lootboxCollection,
                                 FlagCollection& flags, LeagueCollection& leagues);

  void OnInfoButtonClicked(int index);

 protected:
  void Present() override;
  void Dismiss() override;
  void SubscribeCallbacks() override;
  void UnsubscribeCallbacks() override;

 private:
  MetagameRequestorCollection requestorCollection_;
  LootboxCollection* lootboxCollection_;
  // Reads as gone once the hangar scene is unloaded.
  Ref<HangarController> hangarController_;
  EventToken slotToken_ = 0;
};

}  // namespace cv
