#pragma once
// The customisation screen's view: the decal and paint-job card strips (one
// shown, by tab), the equipped-items slot row, the attribute bars with the
// item's bonus, and the buy / equip / remove button.
#include <cstdint>
#include <vector>

#include "app/ui/lists/snap_scroll.h"
#include "app/ui/topbar/top_bar.h"
#include "app/widgets/settings_tab.h"
#include "combat/data/catalogues.h"
#include "menus/aircraft/aircraft_attributes_panel.h"
#include "menus/aircraft/aircraft_item.h"
#include "menus/customisation/customization_action_button.h"
#include "menus/customisation/decal_item.h"
#include "menus/customisation/selected_customization_slot_view.h"

namespace cv {

class CustomizationView final : public TopBarView {
 public:
  static constexpr float SlotSpacing = 100.0f;

  Ref<CustomizationActionButton> actionButton;
  Ref<AircraftAttributesPanel> statsPanel;
  Ref<ScrollViewSelection> decalScrollView, paintJobsScrollView;
  // Kept inactive; copied once per item.
  Ref<DecalItem> decalCardTemplate;
  Ref<AircraftItem> paintJobCardTemplate;
  Ref<RectTransform> selectedItemsRegion;
  Ref<SettingsTab> paintJobsTab, decalsTab;

  Aircraft currentAircraft;
  AircraftAttributes currentAircraftAttributes, maxAircraftAttributeValues;

  Event<> SelectClicked, PurchaseClicked, DeselectClicked, DecalsTabClicked, PaintJobsTabClicked;

  void SetupAircraftData(const Aircraft& aircraft, const AircraftAttributes& currentValues,
                         const AircraftAttributes& maxValues);
  void SetupDecalPanel(const DecalConfig& decal, bool isOwned, bool isEquipped, bool isCurrentAircraft,
                       std::int32_t playerTier);
  void SetupPaintJobsPanel(const PaintJobConfig& paintJob, bool isOwned, bool isEquipped, std::int32_t playerTier);
  // No item shown: nothing to buy or equip.
  void HideActionButton();
  void UpdatePurchaseButton(const PurchaseInfo& purchaseInfo, bool isOwned, bool isEquipped, bool isCurrentAircraft,
                            std::int32_t playerTier);
  void HideSelectedSlotsState();
  void ClearSelectedSlots();
  // A new slot at the end of the row.
  SelectedCustomizationSlotView* AddSlot();
  const std::vector<Ref<SelectedCustomizationSlotView>>& Slots() const { return slots_; }
  void ShowDecals();
  void ShowPaintJobs();
  DecalItem* AddDecalCard();
  AircraftItem* AddPaintJobCard();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowTab(bool decals);
  void SetupPanel(const std::string& name, const UpgradeIncrement& bonus);

  std::vector<std::pair<Event<>*, EventToken>> buttonTokens_;
  std::vector<std::pair<Event<SettingsTab*>*, EventToken>> tabTokens_;
  std::vector<Ref<SelectedCustomizationSlotView>> slots_;
  int decalCards_ = 0, paintJobCards_ = 0;
};

void RegisterCustomizationViewTemplate();

}  // namespace cv
