/*
 * Draws the customisation screen and passes its input on as events, leaving decisions to whoever
 * listens. SetupAircraftData stores the values that the panel methods later compare an item's
 * bonus with, so it has to come before them. The decal and paint job panels share one stats panel
 * and one action button, and the slot row is likewise shared and rebuilt through
 * ClearSelectedSlots and AddSlot. OnEnable connects the button and tabs to the view's own events,
 * and OnDisable disconnects them. The template at the end builds the objects and fills the fields.
 */
#include "menus/customisation/customization_view.h"

#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace cv {

// Only stores the values; nothing on screen changes until a panel method runs.
void CustomizationView::SetupAircraftData(const Aircraft& aircraft, const AircraftAttributes& currentValues,
                                          const AircraftAttributes& maxValues) {
  currentAircraft = aircraft;
  currentAircraftAttributes = currentValues;
  maxAircraftAttributeValues = maxValues;
}

void CustomizationView::SetupPanel(const std::string&, const UpgradeIncrement& bonus) {
  if (statsPanel)
    statsPanel->SetupMultipliers(currentAircraft, maxAircraftAttributeValues,
                                 AircraftAttributesUtils::BuildFromUpgradeIncremets(bonus), currentAircraftAttributes,
                                 AircraftAttributes{});
}

void CustomizationView::SetupDecalPanel(const DecalConfig& decal, bool isOwned, bool isEquipped,
                                        bool isCurrentAircraft, std::int32_t playerTier) {
  UpdatePurchaseButton(decal.PurchaseInfo, isOwned, isEquipped, isCurrentAircraft, playerTier);
  SetupPanel(decal.Id, decal.AttributesIncrement);
  if (statsPanel) statsPanel->SetupDecalsTop(decal.GetNameLocalized(), decal.EffectTime);
}

void CustomizationView::SetupPaintJobsPanel(const PaintJobConfig& paintJob, bool isOwned, bool isEquipped,
                                            std::int32_t playerTier) {
  // The equipped flag is passed twice because the caller looks ownership up per aircraft. An
  // equipped paint job therefore gives the deselect state, and the unavailable state does not
  // arise.
  UpdatePurchaseButton(paintJob.PurchaseInfo, isOwned, isEquipped, isEquipped, playerTier);
  SetupPanel(paintJob.Id, paintJob.AttributesIncrement);
  if (statsPanel) statsPanel->SetupName(paintJob.GetNameLocalized());
}

void CustomizationView::UpdatePurchaseButton(const PurchaseInfo& purchaseInfo, bool isOwned, bool isEquipped,
                                             bool isCurrentAircraft, std::int32_t playerTier) {
  CustomizationActionButton* button = actionButton.Get();
  if (!button) return;
  // The button starts hidden and HideActionButton can hide it again, so it is shown before its
  // state is set.
  button->gameObject()->SetActive(true);
  // Ownership comes before price: an owned item never shows what it costs.
  if (isOwned) {
    button->SetOwnedState(isEquipped, isCurrentAircraft);
    return;
  }
  // The amount the purchase requestor charges at the player's tier.
  const PurchaseInfo charged = purchaseInfo.ChargedAt(playerTier);
  // Any hard amount in the charge selects the hard currency icon.
  button->SetPurchasableState(charged.Cost(), charged.Hard > 0);
}

void CustomizationView::HideActionButton() {
  if (actionButton) actionButton->gameObject()->SetActive(false);
}

void CustomizationView::HideSelectedSlotsState() {
  for (const auto& slot : slots_)
    if (slot) slot->SetSelectedState(false);
}

void CustomizationView::ClearSelectedSlots() {
  for (const auto& slot : slots_)
    if (slot) cv::Destroy(slot->gameObject());
  // Emptying the list also restarts the numbering and the positions that AddSlot derives from its
  // size.
  slots_.clear();
}

SelectedCustomizationSlotView* CustomizationView::AddSlot() {
  if (!selectedItemsRegion) return nullptr;
  // The slot count before adding gives both place and name: the third slot is Slot2 at twice
  // SlotSpacing. Null is returned when there is no region to hold it, and callers stop there.
  const float x = static_cast<float>(slots_.size()) * SlotSpacing;
  auto* slot = SelectedCustomizationSlotView::AddSlot("Slot" + std::to_string(slots_.size()),
                                                      selectedItemsRegion->transform(), {x, 0.0f});
  slots_.emplace_back(slot);
  return slot;
}

// Both halves are switched together with opposite values, so one tab is marked and one strip is
// visible at a time.
void CustomizationView::ShowTab(bool decals) {
  if (decalsTab) decalsTab->SetSelected(decals);
  if (paintJobsTab) paintJobsTab->SetSelected(!decals);
  if (decalScrollView) decalScrollView->gameObject()->SetActive(decals);
  if (paintJobsScrollView) paintJobsScrollView->gameObject()->SetActive(!decals);
}

void CustomizationView::ShowDecals() { ShowTab(true); }
void CustomizationView::ShowPaintJobs() { ShowTab(false); }

DecalItem* CustomizationView::AddDecalCard() {
  // The new card is made from the hidden template, and the view's own list is passed along with
  // the strip.
  return AircraftItem::AddToStrip(decalScrollView.Get(), decalCardTemplate.Get(), decalCards_);
}
AircraftItem* CustomizationView::AddPaintJobCard() {
  return AircraftItem::AddToStrip(paintJobsScrollView.Get(), paintJobCardTemplate.Get(), paintJobCards_);
}

void CustomizationView::OnEnable() {
  TopBarView::OnEnable();
  if (CustomizationActionButton* button = actionButton.Get()) {
    button->SetupClickHandler();
    // Forwards a button event to one of the view's events and keeps the source with its token for
    // removal. The captured reference is to a member of the view, so it stays valid after this
    // helper returns.
    auto on = [&](Event<>& from, Event<>& to) {
      buttonTokens_.emplace_back(&from, from.Add([&to] { to.Raise(); }));
    };
    on(button->OnDecalPurchaseButtonClicked, PurchaseClicked);
    on(button->OnDecalSelectButtonClicked, SelectClicked);
    on(button->OnDecalDeselectButtonClicked, DeselectClicked);
  }
  if (decalsTab)
    tabTokens_.emplace_back(&decalsTab->OnClick, decalsTab->OnClick.Add([this](SettingsTab*) { DecalsTabClicked.Raise(); }));
  if (paintJobsTab)
    tabTokens_.emplace_back(&paintJobsTab->OnClick,
                            paintJobsTab->OnClick.Add([this](SettingsTab*) { PaintJobsTabClicked.Raise(); }));
}

void CustomizationView::OnDisable() {
  TopBarView::OnDisable();
  // The stored pointers aim at events inside the button, so they are used only while it exists.
  // The tokens are dropped either way, and the next OnEnable starts from an empty list.
  if (actionButton) {
    actionButton->RemoveClickHandler();
    for (auto& [event, token] : buttonTokens_) event->Remove(token);
  }
  buttonTokens_.clear();
  if (decalsTab && paintJobsTab)
    for (auto& [event, token] : tabTokens_) event->Remove(token);
  tabTokens_.clear();
}

void RegisterCustomizationViewTemplate() {
  RegisterViewTemplate<CustomizationView>("CustomizationView", [](GameObject& root, CustomizationView& view) {
    Transform* t = root.transform();
    view.topBar = AddTopBar("TopBar", t);
    view.statsPanel = AircraftAttributesPanel::AddPanel("StatsPanel", t, {-420.0f, 60.0f});
    view.actionButton = CustomizationActionButton::AddButton("ActionButton", t, {420.0f, 60.0f});
    // Nothing to buy or equip until an item is shown: no empty button.
    view.actionButton->gameObject()->SetActive(false);
    view.decalsTab = ViewTemplate::AddSettingsTab("DecalsTab", t, "decals", "DECALS", {-120.0f, 230.0f}, {200.0f, 60.0f});
    view.paintJobsTab =
        ViewTemplate::AddSettingsTab("PaintJobsTab", t, "paintJobs", "PAINT JOBS", {120.0f, 230.0f}, {200.0f, 60.0f});
    view.selectedItemsRegion = ViewTemplate::Node("SelectedItems", t, {300.0f, -80.0f}, {400.0f, 100.0f});
    const Vector2 card{200.0f, 180.0f};
    view.decalScrollView = AircraftItem::AddCardStrip("DecalStrip", t, card);
    view.paintJobsScrollView = AircraftItem::AddCardStrip("PaintJobStrip", t, card);
    // The two cards serve as templates for AddDecalCard and AddPaintJobCard. They are made
    // inactive so that they do not appear on the screen themselves.
    DecalItem* decalCard = DecalItem::AddDecalCard("DecalCard", t, Vector2::zero(), card);
    decalCard->gameObject()->SetActive(false);
    view.decalCardTemplate = decalCard;
    AircraftItem* paintCard = AircraftItem::AddCard("PaintJobCard", t, Vector2::zero(), card);
    paintCard->gameObject()->SetActive(false);
    view.paintJobCardTemplate = paintCard;
  });
}

}  // namespace cv
