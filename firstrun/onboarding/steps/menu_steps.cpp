// The steps of the aircraft upgrades, the store, the consumables inventory
// and the daily quests.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/factory/view_controller_factory.h"
#include "app/ui/topbar/top_bar.h"
#include "firstrun/onboarding/onboarding_info_view.h"
#include "firstrun/onboarding/steps/onboarding_steps.h"
#include "hangar/loadout/loadout_slot_view.h"
#include "platform/ui/scroll_rect.h"
#include "shell/text/localization.h"

namespace cv {

namespace {
// The upgrade steps react to delivery events of exactly this type; "Lootbox" events from the same
// cache fall through their filters.
constexpr const char* kUpgradeDelivery = "AircraftUpgrade";

// Accepts null, so callers can pass the result of Get() straight in without checking whether the
// view has that highlight.
void ShowHighlight(ButtonHighlight* highlight, bool shown) {
  if (highlight) highlight->SetActive(shown);
}

// Linear search by exact id; an empty list gives false, so a category with nothing unequipped
// never matches the selected item.
bool Contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}
}  // namespace

// ---- IntroduceUpgradesStep ----------------------------------------------------

void IntroduceUpgradesStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  if (UpgradeStoreViewController* upgrades = screen())
    afterPresent_.Set(upgrades->AfterPresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
}

void IntroduceUpgradesStep::UnregisterViewCallbacks(ViewController&) { ClearScreen(); }

void IntroduceUpgradesStep::ExecuteStep() {
  if (HasScreen()) StartDisplay();
}

void IntroduceUpgradesStep::StartDisplay() {
  StartRoutine(Gate::Free, [this] {
    // The factory comes from the onboarding controller, which may be absent; then no popup is
    // shown and the step stays incomplete.
    ViewControllerFactory* factory = OnboardingController ? OnboardingController->ViewFactory() : nullptr;
    // One popup at a time: the step may have been started twice.
    if (!factory || popupDismissed_.IsLive()) return;
    std::vector<FormatArg> parts;
    // The order of the keys is the order of the format arguments given to the third phrase, so
    // reordering them changes which part name lands in which placeholder.
    for (const char* key : {"upgradablePartCockpit", "upgradablePartFuselage", "upgradablePartTurbo",
                            "upgradablePartWeapons", "upgradablePartWings"})
      parts.emplace_back(LocalizationService::Localize(key));
    const std::vector<std::string> messages{
        LocalizationService::Localize("upgradeOnboardingPhrase1"),
        LocalizationService::Localize("upgradeOnboardingPhrase2"),
        LocalizationService::Localize("upgradeOnboardingPhrase3", LocalizationPreprocess::None, parts)};
    auto popup = std::dynamic_pointer_cast<OnboardingInfoViewController>(
        factory->CreateOnboardingInfoViewController(LocalizationService::Localize("upgradeScreen"), messages, 1.0f));
    // The cast yields null when the factory returns nothing or another controller type. Leaving
    // before the subscription is set keeps popupDismissed_ free for a later attempt.
    if (!popup) return;
    // Subscribed before presenting, so a dismissal cannot slip by unheard. This live subscription
    // is also what makes a second routine return early at the guard above.
    popupDismissed_.Set(popup->AfterDismiss, popup, Alive(), [this] { Completed(); });
    screen()->PresentViewController(popup);
  });
}

void IntroduceUpgradesStep::Completed() {
  afterPresent_.Remove();
  // Dropping this subscription also reopens the one-popup guard in StartDisplay.
  popupDismissed_.Remove();
  OnboardingStep::Completed();
}

// ---- HighlightPurchaseUpgradeStep ---------------------------------------------

void HighlightPurchaseUpgradeStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  if (!HasScreen()) return;
  // This step does not listen for the screen being presented. It waits for the announcement of a
  // finished step, so its highlight follows the introduction popup instead of competing with it.
  if (OnboardingStepCompletedEvent* event = Announcements())
    announcements_.SetAnnouncement(*event, Alive(), [this](const std::string& name) { ExecuteStep(name); });
  if (const auto* caches = Caches(); caches && caches->PendingDeliveries)
    deliveryStarted_.Set(caches->PendingDeliveries->OnDeliveryStarted, caches->PendingDeliveries, Alive(),
                         [this](const std::string& itemType) { CheckCompleteness(itemType); });
}

void HighlightPurchaseUpgradeStep::UnregisterViewCallbacks(ViewController&) {
  announcements_.Remove();
  deliveryStarted_.Remove();
  ClearScreen();
}

void HighlightPurchaseUpgradeStep::ExecuteStep(const std::string& stepName) {
  // Announcements carry the names of other steps too; only the introduction's name starts the
  // highlight.
  if (HasScreen() && stepName == IntroduceUpgradesStep::StepName) StartDisplay();
}

void HighlightPurchaseUpgradeStep::StartDisplay() {
  StartRoutine(Gate::Free, [this] {
    UpgradeStoreView* view = ScreenView();
    ButtonHighlight* highlight = view ? view->PurchaseUpgradeButtonHighlight.Get() : nullptr;
    if (!highlight) return;
    // The label is set before the highlight is activated, so it does not appear with an earlier
    // text.
    highlight->Setup(UpperCaseText("upgradeHere"));
    highlight->SetActive(true);
  });
}

void HighlightPurchaseUpgradeStep::CheckCompleteness(const std::string& itemType) {
  // Starting an upgrade delivery is the result of the purchase, so that event completes the step;
  // a lootbox delivery starting meanwhile does not.
  if (itemType == kUpgradeDelivery) Completed();
}

void HighlightPurchaseUpgradeStep::Completed() {
  // The highlight is turned off before the base call, while this step still handles its own
  // screen; a missing view is tolerated.
  if (UpgradeStoreView* view = ScreenView()) ShowHighlight(view->PurchaseUpgradeButtonHighlight.Get(), false);
  announcements_.Remove();
  deliveryStarted_.Remove();
  OnboardingStep::Completed();
}

// ---- HighlightClaimUpgradeStep ------------------------------------------------

void HighlightClaimUpgradeStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  UpgradeStoreViewController* upgrades = screen();
  if (!upgrades) return;
  // Two triggers lead to ExecuteStep: opening the screen covers a delivery that is already
  // claimable, and the ready event below covers one that finishes while the screen is open.
  afterPresent_.Set(upgrades->AfterPresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
  if (const auto* caches = Caches(); caches && caches->PendingDeliveries) {
    deliveryReady_.Set(caches->PendingDeliveries->OnDeliveryReady, caches->PendingDeliveries, Alive(),
                       [this](const std::string& itemType) { CheckExecuteStep(itemType); });
    deliveryClaimed_.Set(caches->PendingDeliveries->OnDeliveryClaimed, caches->PendingDeliveries, Alive(),
                         [this](const std::string& itemType) { CheckCompleteness(itemType); });
  }
}

void HighlightClaimUpgradeStep::UnregisterViewCallbacks(ViewController&) {
  deliveryReady_.Remove();
  deliveryClaimed_.Remove();
  ClearScreen();
}

void HighlightClaimUpgradeStep::CheckExecuteStep(const std::string& itemType) {
  // The event gives only an item type, not an aircraft, so ExecuteStep still has to look up the
  // delivery that matters.
  if (itemType == kUpgradeDelivery) ExecuteStep();
}

void HighlightClaimUpgradeStep::ExecuteStep() {
  const auto* caches = Caches();
  // With a cache missing, the state cannot be judged, so the step waits for the next trigger
  // instead of completing.
  if (!caches || !caches->Aircrafts || !caches->PendingDeliveries) return;
  const MetagameAircraft* selected = caches->Aircrafts->SelectedAircraft();
  // Only the selected aircraft counts. Example: an upgrade becomes ready for aircraft B while A is
  // selected; the lookup uses A's id, and if A has no claimable delivery the button stays unlit.
  const MetagamePendingDelivery* delivery =
      selected ? caches->PendingDeliveries->GetAircraftPendingDelivery(selected->AircraftId) : nullptr;
  if (delivery && HasScreen() && delivery->IsClaimable) StartDisplay();
}

void HighlightClaimUpgradeStep::StartDisplay() {
  StartRoutine(Gate::Free, [this] {
    UpgradeStoreView* view = ScreenView();
    ButtonHighlight* highlight = view ? view->ClaimUpgradeButtonHighlight.Get() : nullptr;
    if (!highlight) return;
    highlight->Setup(UpperCaseText("claimNow"));
    highlight->SetActive(true);
  });
}

void HighlightClaimUpgradeStep::CheckCompleteness(const std::string& itemType) {
  // The aircraft is not compared here: a claimed upgrade delivery completes the step whichever
  // aircraft it belongs to.
  if (itemType == kUpgradeDelivery) Completed();
}

void HighlightClaimUpgradeStep::Completed() {
  if (UpgradeStoreView* view = ScreenView()) ShowHighlight(view->ClaimUpgradeButtonHighlight.Get(), false);
  afterPresent_.Remove();
  deliveryReady_.Remove();
  deliveryClaimed_.Remove();
  OnboardingStep::Completed();
}

// ---- ExitUpgradesStep ---------------------------------------------------------

void ExitUpgradesStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  if (OnboardingStepCompletedEvent* event = Announcements())
    announcements_.SetAnnouncement(*event, Alive(), [this](const std::string& name) { ExecuteStep(name); });
}

void ExitUpgradesStep::UnregisterViewCallbacks(ViewController&) {
  ClearScreen();
  announcements_.Remove();
}

void ExitUpgradesStep::ExecuteStep(const std::string& stepName) {
  // Follows the claim step in the chain: introduction, purchase and claim are each recognised by
  // an event before the way back is pointed out.
  if (HasScreen() && stepName == HighlightClaimUpgradeStep::StepName) StartDisplay();
}

// The highlight stays until the screen is left.
void ExitUpgradesStep::StartDisplay() {
  StartRoutine(Gate::Free, [this] {
    UpgradeStoreView* view = ScreenView();
    TopBar* topBar = view ? view->TopBar() : nullptr;
    // The back button belongs to the top bar, not to the upgrade view itself, so view, bar and
    // highlight are each checked for null.
    if (ButtonHighlight* highlight = topBar ? topBar->BackButtonHighlight.Get() : nullptr) {
      highlight->Setup("");
      highlight->SetActive(true);
    }
    // Showing the hint is all this step has to do, so it completes in the same routine, even when
    // there was no highlight to light.
    Completed();
  });
}

void ExitUpgradesStep::Completed() {
  // Only the subscription is dropped; turning the highlight off here would hide it right after
  // StartDisplay lit it.
  announcements_.Remove();
  OnboardingStep::Completed();
}

// ---- ClickFreeItemStep --------------------------------------------------------

void ClickFreeItemStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  // Claiming the free item is the completion signal. It comes from the store cache, so it is
  // subscribed even when screen() gives no store controller.
  if (const auto* caches = Caches(); caches && caches->Store)
    freeItemClaimed_.Set(caches->Store->OnFreeItemClaimed, caches->Store, Alive(), [this] { Completed(); });
  if (StoreViewController* store = screen())
    beforePresent_.Set(store->BeforePresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
}

// Completes only while the store is shown.
void ClickFreeItemStep::UnregisterViewCallbacks(ViewController&) {
  beforePresent_.Remove();
  ClearScreen();
  freeItemClaimed_.Remove();
}

void ClickFreeItemStep::ExecuteStep() {
  // A counted battle makes the hint obsolete, so the step completes without looking at the item.
  if (BattleCounted()) {
    Completed();
    return;
  }
  const auto* caches = Caches();
  const MetagameFreeItem* item = caches && caches->Store ? caches->Store->FreeItem() : nullptr;
  // No item is different from a claimed one: without data the step stays open and is judged again
  // the next time the store is presented.
  if (!item) return;
  if (item->claimed) {
    Completed();
    return;
  }
  if (HasScreen()) StartDisplay();
}

void ClickFreeItemStep::StartDisplay() {
  StartRoutine(Gate::Free, [this] {
    StoreView* view = ScreenView();
    if (!view) return;
    if (GameObject* bubble = view->freeItemOnboardingBubble.Get()) {
      SetOnboardingBubbleText(bubble, "onboarding_bubble_free_item_message");
      bubble->SetActive(true);
    }
    // The free item stays where the bubble points.
    if (ScrollRect* scroll = view->scrollRect.Get()) scroll->SetEnabled(false);
  });
}

void ClickFreeItemStep::Completed() {
  if (StoreView* view = ScreenView()) {
    if (GameObject* bubble = view->freeItemOnboardingBubble.Get()) bubble->SetActive(false);
    // Undoes the scroll lock set in StartDisplay; without it the store list would stay fixed after
    // the item is claimed.
    if (ScrollRect* scroll = view->scrollRect.Get()) scroll->SetEnabled(true);
  }
  beforePresent_.Remove();
  freeItemClaimed_.Remove();
  OnboardingStep::Completed();
}

// ---- ClaimQuestStep -----------------------------------------------------------

void ClaimQuestStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  if (QuestsViewController* quests = screen())
    afterPresent_.Set(quests->AfterPresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
  if (const auto* caches = Caches(); caches && caches->Quests)
    questClaimed_.Set(caches->Quests->OnQuestClaimed, caches->Quests, Alive(), [this] { Completed(); });
}

void ClaimQuestStep::UnregisterViewCallbacks(ViewController&) { ClearScreen(); }

void ClaimQuestStep::ExecuteStep() {
  const bool secondBattleDone = IsRecorded(HighlightSecondBattleStep::StepName);
  // Cleared before the search so that a row remembered from an earlier run is not mistaken for a
  // current match.
  tutorialQuestItem = nullptr;
  if (QuestsView* view = ScreenView())
    for (const Ref<QuestItem>& row : view->QuestItems())
      if (QuestItem* item = row.Get(); item && item->Quest().TemplateId == IMetagameQuestsCache::TutorialQuestTemplateId) {
        tutorialQuestItem = item;
        break;
      }
  // With no tutorial quest row there is nothing to claim, so the step completes whether or not the
  // second battle is recorded.
  if (!tutorialQuestItem.Get()) {
    Completed();
    return;
  }
  // If the row exists but the second battle is not recorded, the step stays open and checks again
  // after the next presentation.
  if (secondBattleDone && HasScreen()) StartDisplay();
}

void ClaimQuestStep::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] {
    if (QuestItem* item = tutorialQuestItem.Get()) ShowHighlight(item->TutorialButtonHighlight.Get(), true);
  });
}

// Shared by Completed and Skip, which differ only in the base call that reports completion. The
// highlight is reached through the remembered row, so no new search is needed.
void ClaimQuestStep::TakeDown() {
  if (QuestItem* item = tutorialQuestItem.Get()) ShowHighlight(item->TutorialButtonHighlight.Get(), false);
  if (HasScreen()) afterPresent_.Remove();
  questClaimed_.Remove();
}

void ClaimQuestStep::Completed() {
  TakeDown();
  OnboardingStep::Completed();
}

void ClaimQuestStep::Skip() { TakeDown(); }

// ---- EquipConsumablesInventory ------------------------------------------------

void EquipConsumablesInventory::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  if (InventoryViewController* inventory = screen()) {
    beforePresent_.Set(inventory->BeforePresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
    // Each view update re-evaluates the hints, because a changed selection or category can move
    // the highlight to another control.
    updateView_.Set(inventory->OnUpdateView, ScreenOwner(), Alive(), [this] { UpdateStepState(); });
  }
  // Equipping an item changes the loadouts rather than the screen, so the cache is observed as
  // well.
  if (const auto* caches = Caches(); caches && caches->Consumables)
    consumables_.SetObserver(caches->Consumables, EventKey{this, "OnConsumablesCacheChanged"}, Alive(),
                             [this](const IMetagameConsumablesCache& cache) { OnConsumablesCacheChanged(cache); });
}

void EquipConsumablesInventory::UnregisterViewCallbacks(ViewController&) {
  if (HasScreen()) {
    beforePresent_.Remove();
    updateView_.Remove();
  }
  ClearScreen();
}

void EquipConsumablesInventory::OnConsumablesCacheChanged(const IMetagameConsumablesCache&) { UpdateStepState(); }

void EquipConsumablesInventory::ExecuteStep() {
  if (BattleCounted()) {
    Completed();
    return;
  }
  // Before the first battle is recorded, ExecuteStep shows nothing, and it does not complete the
  // step either.
  if (IsRecorded(FirstBattleStep::StepName) && HasScreen()) StartDisplay();
}

void EquipConsumablesInventory::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] { UpdateStepState(); });
}

void EquipConsumablesInventory::ResetHighlights() {
  ShowHighlight(slotHighlight.Get(), false);
  ShowHighlight(loadoutHighlight.Get(), false);
}

// Recomputes the hint from scratch and lights at most one control: the select button, a loadout or
// an inventory slot. Called from the display routine, view updates and cache changes, so it must
// give the right result however often it runs.
void EquipConsumablesInventory::UpdateStepState() {
  InventoryViewController* inventory = screen();
  InventoryView* view = ScreenView();
  if (!inventory || !view) return;
  const auto unequipped = OnboardingUnequippedConsumables(OnboardingController);
  const auto* caches = Caches();
  // The old highlights are left alone until all the data is at hand; returning later would leave
  // the screen with no hint.
  if (!unequipped || !caches || !caches->Consumables) return;
  unequippedConsumables = *unequipped;
  // Clears the two highlights remembered by HighlightSlot. The select button is not remembered
  // there, so it is switched off separately.
  ResetHighlights();
  ShowHighlight(view->SelectButtonHighlight.Get(), false);

  const IMetagameConsumablesCache& loadouts = *caches->Consumables;
  const std::string& selected = inventory->SelectedItemId();
  // If the selected item can be equipped right now, the select button is the next thing to press.
  // Example: a selected, unequipped missile with room in the missile loadout lights the button and
  // ends here; with that loadout full, the search below continues.
  if ((Contains(unequippedConsumables.Missiles, selected) && !loadouts.IsMissilesLoadoutFull()) ||
      (Contains(unequippedConsumables.Countermeasures, selected) && !loadouts.IsCountermeasuresLoadoutFull()) ||
      (Contains(unequippedConsumables.Enhancements, selected) && !loadouts.IsEnhancementsLoadoutFull())) {
    ShowHighlight(view->SelectButtonHighlight.Get(), true);
    return;
  }
  // Categories are tried in a fixed order: missiles, countermeasures, enhancements. A category
  // counts only with both a free place and something to put in it. Example: missiles full, two
  // countermeasures unequipped and room for them gives the countermeasure hint. If no category
  // qualifies, the step completes.
  if (!loadouts.IsMissilesLoadoutFull() && !unequippedConsumables.Missiles.empty())
    HighlightSlot(ConsumableType::Missile, unequippedConsumables.Missiles, view->MissileLoadoutHighlight.Get());
  else if (!loadouts.IsCountermeasuresLoadoutFull() && !unequippedConsumables.Countermeasures.empty())
    HighlightSlot(ConsumableType::Countermeasure, unequippedConsumables.Countermeasures,
                  view->CountermeasureLoadoutHighlight.Get());
  else if (!loadouts.IsEnhancementsLoadoutFull() && !unequippedConsumables.Enhancements.empty())
    HighlightSlot(ConsumableType::Enhancement, unequippedConsumables.Enhancements,
                  view->EnhancementLoadoutHighlight.Get());
  else
    Completed();
}

void EquipConsumablesInventory::HighlightSlot(ConsumableType consumableType,
                                              const std::vector<std::string>& unequippedConsumablesArray,
                                              ButtonHighlight* newLoadoutHighlight) {
  InventoryViewController* inventory = screen();
  if (!inventory) return;
  // Guides in two stages: while another category is open, its loadout is highlighted; once the
  // player has switched to the right one, the next update passes this check and points at an item.
  if (consumableType != inventory->CurrentSelectionConsumableType()) {
    loadoutHighlight = newLoadoutHighlight;
    ShowHighlight(newLoadoutHighlight, true);
    return;
  }
  // Empty slots are skipped and the first unequipped item is taken, so several candidates still
  // give one highlight. If none is listed, nothing lights up and the step stays open.
  for (const auto& [consumable, slot] : inventory->InventorySlots()) {
    if (!slot || !Contains(unequippedConsumablesArray, consumable.id)) continue;
    slotHighlight = slot->ButtonHighlight.Get();
    ShowHighlight(slotHighlight.Get(), true);
    return;
  }
}

void EquipConsumablesInventory::Completed() {
  if (HasScreen()) {
    beforePresent_.Remove();
    updateView_.Remove();
  }
  // Removed regardless of the screen, because the observer belongs to the consumables cache and
  // UnregisterViewCallbacks leaves it in place.
  consumables_.Remove();
  OnboardingStep::Completed();
}

}  // namespace cv
