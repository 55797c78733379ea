#pragma once
// The aircraft store's view: the strip of aircraft cards and the detail
// area of the card in focus (name, attribute bars, and the equip, equipped,
// locked or purchase button).
#include <string>

#include "app/model/game_data.h"
#include "app/ui/lists/snap_scroll.h"
#include "app/ui/topbar/top_bar.h"
#include "combat/data/catalogues.h"
#include "menus/aircraft/aircraft_attributes_panel.h"
#include "menus/aircraft/aircraft_item.h"
#include "platform/core/event.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class AircraftStoreView final : public TopBarView {
 public:

  Ref<AircraftAttributesPanel> statsPanel;
  Ref<Button> selectAircraftButton, selectedAircraftButton, lockedAircraftButton, purchaseAircraftButton;
  Ref<Text> lockedAircraftLabel, purchaseAircraftValueLabel;
  Ref<ScrollViewSelection> aircraftScrollView;
  // Kept inactive; copied once per aircraft.
  Ref<AircraftItem> cardTemplate;

  Event<> EquipClicked, PurchaseClicked;

  ScrollViewSelection* AircraftsListView() const { return aircraftScrollView.Get(); }

  // `unlockedByRank` may be absent (no rank unlocks the tier): the locked label is then empty.
  void SetupWithAircraft(const Aircraft& aircraft, const Rank* unlockedByRank,
                         const AircraftAttributes& aircraftMaxValues, const AircraftAttributes& maxValues, bool isOwned,
                         bool isEquipped, bool isLocked);
  // A new active card under the strip's content, placed after the others.
  AircraftItem* AddCard();

  void HandleEquipAircraftClick() { EquipClicked.Raise(); }
  void HandlePurchaseAircraftClick() { PurchaseClicked.Raise(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken equipToken_ = 0, purchaseToken_ = 0;
  int cards_ = 0;
};

void RegisterAircraftStoreViewTemplate();

}  // namespace cv
