/*
 * Stages the hangar as the chest shelf while the screen is presented, and opens a popup for a
 * tapped chest. Present swaps the light groups, moves the camera focus and sets up the close-up;
 * Dismiss swaps the lights back. While subscribed, a slot click arrives as an index, is checked
 * against the lootbox cache and leads to a popup set up with that chest. The hangar can vanish
 * with its scene, so the methods that use it fetch and test the reference each time.
 */
#include "hangar/lootbox/lootbox_inventory_view_controller.h"

#include "hangar/lootbox/lootbox_popup_view_controller.h"

namespace cv {

LootboxInventoryViewController::LootboxInventoryViewController(
    const LootboxInventoryView* viewTemplate, ISceneWireframe& wireframe, ViewControllerFactory& vcFactory,
    HangarController* hangarController, MetagameCacheCollection cacheCollection,
    MetagameRequestorCollection requestorCollection, MetagameConfigCollection& configCollection,
    LootboxCollection* lootboxCollection, FlagCollection& flags, LeagueCollection& leagues)
    : TopBarViewControllerImplementation(viewTemplate, ViewTitleKey, wireframe, vcFactory, std::move(cacheCollection),
                                         configCollection, flags, leagues),
      requestorCollection_(std::move(requestorCollection)),
      lootboxCollection_(lootboxCollection),
      hangarController_(hangarController) {}

void LootboxInventoryViewController::Present() {
  TopBarViewControllerImplementation::Present();
  HangarController* hangar = hangarController_.Get();
  // The base class has already presented by now, so without a hangar the view is up and only the
  // shelf staging is skipped.
  if (!hangar) {
    Logger::Error("[LootboxInventoryViewController] No hangar scene to show the shelf in");
    return;
  }
  if (Hangar3D* lights = hangar->Hangar3D()) {
    if (lights->MainLights) lights->MainLights->SetActive(false);
    if (lights->LootboxLights) lights->LootboxLights->SetActive(true);
  }
  if (hangar->CameraFocusManager) hangar->CameraFocusManager->ChangeFocusToLootboxInventory();
  if (hangar->LootboxInventory) hangar->LootboxInventory->SetupCloseUp();
}

void LootboxInventoryViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  // While the hangar scene unloads its objects are already gone.
  HangarController* hangar = hangarController_.Get();
  Hangar3D* lights = hangar ? hangar->Hangar3D() : nullptr;
  if (!lights) return;
  if (lights->MainLights) lights->MainLights->SetActive(true);
  if (lights->LootboxLights) lights->LootboxLights->SetActive(false);
}

void LootboxInventoryViewController::SubscribeCallbacks() {
  TopBarViewControllerImplementation::SubscribeCallbacks();
  HangarController* hangar = hangarController_.Get();
  if (!hangar || !hangar->LootboxInventory) return;
  // The event belongs to the scene, so the listener holds a weak pointer: it neither keeps this
  // controller alive nor calls into one already destroyed.
  std::weak_ptr<ViewController> weak = weak_from_this();
  slotToken_ = hangar->LootboxInventory->SlotClicked.Add([weak](int index) {
    if (auto self = std::static_pointer_cast<LootboxInventoryViewController>(weak.lock()))
      self->OnInfoButtonClicked(index);
  });
}

void LootboxInventoryViewController::UnsubscribeCallbacks() {
  TopBarViewControllerImplementation::UnsubscribeCallbacks();
  HangarController* hangar = hangarController_.Get();
  if (hangar && hangar->LootboxInventory) hangar->LootboxInventory->SlotClicked.Remove(slotToken_);
  // Cleared even when the hangar is gone, since the event the token belonged to went with it.
  slotToken_ = 0;
}

void LootboxInventoryViewController::OnInfoButtonClicked(int index) {
  // Dropping taps while something is presented keeps two quick taps from stacking popups. Negative
  // indices must go here, because the cast below would turn -1 into a huge number.
  if (!cacheCollection.Lootbox || index < 0 || IsPresentingViewController()) return;
  const auto& lootboxes = cacheCollection.Lootbox->lootboxes();
  // With two chests, indices 0 and 1 pass and 2 returns: a tap on an empty slot.
  if (static_cast<std::size_t>(index) >= lootboxes.size()) return;
  const MetagameLootbox chest = lootboxes[static_cast<std::size_t>(index)];
  auto popup = std::dynamic_pointer_cast<LootboxPopupViewController>(vcFactory->CreateLootboxPopupViewController());
  if (!popup) {
    Logger::Error("[LootboxInventoryViewController] No lootbox popup");
    return;
  }
  // Setup comes before presenting, so the popup knows its chest when it appears.
  popup->Setup(chest);
  PresentViewController(popup);
}

}  // namespace cv
