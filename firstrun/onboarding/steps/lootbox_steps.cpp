// The three steps of the lootbox inventory and the lootbox popup.
#include <string>

#include "firstrun/onboarding/steps/onboarding_steps.h"

namespace cv {

namespace {
// Matched exactly against the item type of delivery events and also used to query pending
// deliveries, so "Lootbox" passes the filters below while "AircraftUpgrade" is ignored.
constexpr const char* kLootboxDelivery = "Lootbox";
}  // namespace

// ---- ClickTutorialLootboxStep -------------------------------------------------

void ClickTutorialLootboxStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  LootboxInventoryViewController* inventory = screen();
  // Without an inventory controller neither subscription is made, and the step stays idle until a
  // later registration.
  if (!inventory) return;
  afterPresent_.Set(inventory->AfterPresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
  if (const auto* caches = Caches(); caches && caches->Lootbox)
    lootboxClaimed_.Set(caches->Lootbox->OnLootboxClaimed, caches->Lootbox, Alive(), [this] { Completed(); });
}

// The claim subscription stays: the box is claimed from the popup over it.
void ClickTutorialLootboxStep::UnregisterViewCallbacks(ViewController&) {
  // The bubble is reached through ScreenView(), so it is hidden while the screen is still bound
  // and ClearScreen comes second.
  HideBubble();
  ClearScreen();
}

void ClickTutorialLootboxStep::HideBubble() {
  if (LootboxInventoryView* view = ScreenView())
    if (OnboardingBubble* bubble = view->LootboxOnboardingBubble.Get()) bubble->SetActive(false);
}

void ClickTutorialLootboxStep::ExecuteStep() {
  // Ownership is tested before the screen and the battle record: with no tutorial lootbox left
  // there is nothing to click, so the step ends even after the first battle.
  if (!OwnsTutorialLootbox()) {
    Completed();
    return;
  }
  // With the box still owned but the first battle recorded, the step neither shows its bubble nor
  // completes.
  if (HasScreen() && !IsRecorded(FirstBattleStep::StepName)) StartDisplay();
}

void ClickTutorialLootboxStep::StartDisplay() {
  StartRoutine(
      Gate::OnScreen,
      [this] {
        // The view is looked up when the delayed routine runs, not captured when it is queued,
        // since the screen may be gone by then. A missing view or bubble just ends the routine.
        LootboxInventoryView* view = ScreenView();
        OnboardingBubble* bubble = view ? view->LootboxOnboardingBubble.Get() : nullptr;
        if (!bubble) return;
        bubble->Setup("onboarding_bubble_chest_title", "onboarding_bubble_chest_message");
        bubble->SetActive(true);
      },
      BubbleDelaySeconds);
}

void ClickTutorialLootboxStep::Completed() {
  // UnregisterViewCallbacks leaves the claim subscription live, so it has to be dropped here;
  // otherwise a later claim would complete the step again.
  HideBubble();
  afterPresent_.Remove();
  lootboxClaimed_.Remove();
  OnboardingStep::Completed();
}

void ClickTutorialLootboxStep::Skip() { HideBubble(); }

// ---- HighlightUnlockTutorialLootboxStep ---------------------------------------

void HighlightUnlockTutorialLootboxStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  LootboxPopupViewController* popup = screen();
  if (!popup) return;
  afterPresent_.Set(popup->AfterPresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
  // The start of a lootbox delivery is the sign that the player used the unlock button, so it
  // completes the step.
  if (const auto* caches = Caches(); caches && caches->PendingDeliveries)
    deliveryStarted_.Set(caches->PendingDeliveries->OnDeliveryStarted, caches->PendingDeliveries, Alive(),
                         [this](const std::string& itemType) { CheckCompleteness(itemType); });
}

void HighlightUnlockTutorialLootboxStep::UnregisterViewCallbacks(ViewController&) {
  afterPresent_.Remove();
  deliveryStarted_.Remove();
  ClearScreen();
}

void HighlightUnlockTutorialLootboxStep::ExecuteStep() {
  // Unlike in ClickTutorialLootboxStep, the battle record is tested before ownership: once the
  // first battle is recorded, this step returns without completing even if the box is gone.
  if (!HasScreen() || IsRecorded(FirstBattleStep::StepName)) return;
  if (!OwnsTutorialLootbox()) {
    Completed();
    return;
  }
  StartDisplay();
}

void HighlightUnlockTutorialLootboxStep::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] {
    LootboxPopupView* view = ScreenView();
    if (ButtonHighlight* highlight = view ? view->UnlockButtonHighlight.Get() : nullptr) highlight->SetActive(true);
  });
}

void HighlightUnlockTutorialLootboxStep::CheckCompleteness(const std::string& itemType) {
  if (itemType == kLootboxDelivery) Completed();
}

void HighlightUnlockTutorialLootboxStep::Completed() {
  if (LootboxPopupView* view = ScreenView())
    if (ButtonHighlight* highlight = view->UnlockButtonHighlight.Get()) highlight->SetActive(false);
  afterPresent_.Remove();
  deliveryStarted_.Remove();
  OnboardingStep::Completed();
}

// Does the same clean-up as Completed but leaves out the base call, so the step is not reported as
// completed.
void HighlightUnlockTutorialLootboxStep::Skip() {
  afterPresent_.Remove();
  deliveryStarted_.Remove();
  if (LootboxPopupView* view = ScreenView())
    if (ButtonHighlight* highlight = view->UnlockButtonHighlight.Get()) highlight->SetActive(false);
}

// ---- HighlightClaimTutorialLootboxStep ----------------------------------------

void HighlightClaimTutorialLootboxStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  // The popup events and the cache events are set up independently: a missing popup does not
  // prevent the delivery handlers from being registered.
  if (LootboxPopupViewController* popup = screen()) {
    afterPresent_.Set(popup->AfterPresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
    // An instant purchase ends the step directly, without waiting for a claimed delivery.
    instantPurchase_.Set(popup->OnInstantPurchase, ScreenOwner(), Alive(), [this] { Completed(); });
  }
  if (const auto* caches = Caches(); caches && caches->PendingDeliveries) {
    // Readiness can change while the popup is already open, so this event runs the same check as
    // AfterPresent.
    deliveryReady_.Set(caches->PendingDeliveries->OnDeliveryReady, caches->PendingDeliveries, Alive(),
                       [this](const std::string& itemType) { CheckExecuteStep(itemType); });
    deliveryClaimed_.Set(caches->PendingDeliveries->OnDeliveryClaimed, caches->PendingDeliveries, Alive(),
                         [this](const std::string& itemType) { CheckCompleteness(itemType); });
  }
}

void HighlightClaimTutorialLootboxStep::UnregisterViewCallbacks(ViewController&) {
  RemoveHandlers();
  ClearScreen();
}

void HighlightClaimTutorialLootboxStep::RemoveHandlers() {
  afterPresent_.Remove();
  instantPurchase_.Remove();
  deliveryReady_.Remove();
  deliveryClaimed_.Remove();
}

void HighlightClaimTutorialLootboxStep::CheckExecuteStep(const std::string& itemType) {
  if (itemType == kLootboxDelivery) ExecuteStep();
}

void HighlightClaimTutorialLootboxStep::ExecuteStep() {
  const auto* caches = Caches();
  const MetagamePendingDelivery* delivery = nullptr;
  if (caches && caches->PendingDeliveries) {
    const auto deliveries = caches->PendingDeliveries->GetPendingDeliveriesOfType(kLootboxDelivery);
    // Just the front entry is examined; with no lootbox delivery pending, the pointer stays null
    // and nothing is highlighted.
    if (!deliveries.empty()) delivery = deliveries.front();
  }
  if (!OwnsTutorialLootbox()) {
    Completed();
    return;
  }
  // Example: the popup opens while the delivery is still running, IsClaimable is false and nothing
  // lights up. When OnDeliveryReady later arrives with "Lootbox", this line is reached again and
  // starts the display if the delivery is now claimable.
  if (delivery && HasScreen() && delivery->IsClaimable) StartDisplay();
}

void HighlightClaimTutorialLootboxStep::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] {
    LootboxPopupView* view = ScreenView();
    if (ButtonHighlight* highlight = view ? view->ClaimButtonHighlight.Get() : nullptr) highlight->SetActive(true);
  });
}

void HighlightClaimTutorialLootboxStep::CheckCompleteness(const std::string& itemType) {
  // Claiming a delivery of another type leaves the step waiting.
  if (itemType == kLootboxDelivery) Completed();
}

void HighlightClaimTutorialLootboxStep::Completed() {
  if (LootboxPopupView* view = ScreenView())
    if (ButtonHighlight* highlight = view->ClaimButtonHighlight.Get()) highlight->SetActive(false);
  RemoveHandlers();
  OnboardingStep::Completed();
}

void HighlightClaimTutorialLootboxStep::Skip() {
  if (LootboxPopupView* view = ScreenView())
    if (ButtonHighlight* highlight = view->ClaimButtonHighlight.Get()) highlight->SetActive(false);
}

}  // namespace cv
