// The eight steps of the hangar's main menu.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/factory/view_controller_factory.h"
#include "firstrun/onboarding/onboarding_info_view.h"
#include "firstrun/onboarding/steps/onboarding_steps.h"
#include "menus/profile/change_name_view_controller.h"
#include "shell/text/localization.h"

namespace cv {

namespace {
constexpr const char* kMatchScene = "MatchScene";
// Compared with the item type of a claimed delivery; other types do not finish the upgrade step.
constexpr const char* kAircraftUpgrade = "AircraftUpgrade";
}  // namespace

std::string UpperCaseText(const std::string& key) {
  return LocalizationService::Localize(key, LocalizationPreprocess::AllUpperCase);
}

// ---- ChangeNameStep -----------------------------------------------------------

void ChangeNameStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  HangarViewController* hangar = screen();
  if (!hangar) return;
  // Set while binding, before the popup chain begins. The call that turns it back to true is not
  // in this step but in HighlightLootboxStep, on its completion or skip.
  if (HangarView* view = hangar->TView()) view->SetViewsForOpenChestMenuStep(false);
  // The popup is presented over the hangar, so the step waits until the hangar's own presentation
  // is done.
  afterPresent_.Set(hangar->AfterPresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
}

void ChangeNameStep::UnregisterViewCallbacks(ViewController&) {
  afterPresent_.Remove();
  ClearScreen();
}

void ChangeNameStep::ExecuteStep() {
  // The stored preference decides, not the step's record: it tells whether the popup has been up
  // before, even if the step was not completed then.
  if (!EnvPlayerPrefs::HasShownChangeName()) {
    StartDisplay();
    return;
  }
  // The popup was shown before but never closed (the app ended over it):
  // counted as seen, so the chain goes on with the welcome popup.
  if (HasScreen()) Completed();
}

void ChangeNameStep::StartDisplay() {
  // The two popup steps start their routine with Gate::Free, the highlighting steps with
  // Gate::OnScreen.
  StartRoutine(Gate::Free, [this] {
    ViewControllerFactory* factory = OnboardingController ? OnboardingController->ViewFactory() : nullptr;
    // One popup at a time: the step may have been started twice.
    if (!factory || popupDismissed_.IsLive()) return;
    auto popup = std::dynamic_pointer_cast<ChangeNameViewController>(factory->CreateChangeNameViewController());
    // Without a popup of the expected type nothing is shown, and the step stays pending.
    if (!popup) return;
    // Subscribed before the popup is presented, so no dismissal can be missed. Any dismissal
    // completes the step; whether the name was changed is not asked.
    popupDismissed_.Set(popup->AfterDismiss, popup, Alive(), [this] { Completed(); });
    screen()->PresentViewController(popup);
  });
}

void ChangeNameStep::Completed() {
  afterPresent_.Remove();
  // Also ends the live state that StartDisplay tests for a popup already open.
  popupDismissed_.Remove();
  OnboardingStep::Completed();
}

// Marks the popup as seen, so ExecuteStep would not open it later. The step is not completed here;
// that is up to whoever skips.
void ChangeNameStep::Skip() { EnvPlayerPrefs::SetHasShownChangeName(true); }

// ---- IntroductionStep ---------------------------------------------------------

void IntroductionStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  if (!HasScreen()) return;
  // The announcement is the only trigger. It also serves a later visit, because a recorded step is
  // announced again when a screen that lists it is presented.
  if (OnboardingStepCompletedEvent* event = Announcements())
    announcements_.SetAnnouncement(*event, Alive(), [this](const std::string& name) { ExecuteStep(name); });
}

void IntroductionStep::UnregisterViewCallbacks(ViewController&) {
  announcements_.Remove();
  ClearScreen();
}

void IntroductionStep::ExecuteStep(const std::string& stepName) {
  // Other announcements arrive here as well, so the name is compared: only the end of the name
  // popup opens the welcome.
  if (HasScreen() && stepName == ChangeNameStep::StepName) StartDisplay();
}

void IntroductionStep::StartDisplay() {
  StartRoutine(Gate::Free, [this] {
    ViewControllerFactory* factory = OnboardingController ? OnboardingController->ViewFactory() : nullptr;
    // One popup at a time: the step may have been started twice.
    if (!factory || popupDismissed_.IsLive()) return;
    const auto* caches = Caches();
    // Without a player cache the name is empty and the greeting is still shown.
    const std::string playerName = caches && caches->Player ? caches->Player->Name() : std::string();
    // The single argument goes into the "welcomeOnboarding" text.
    const std::array<FormatArg, 1> args{FormatArg(playerName)};
    // The texts are localised here although the popup localises again, because the message needs
    // its argument; a finished text is no key and passes through unchanged.
    const std::string title = LocalizationService::Localize("welcomeToTheGame");
    const std::vector<std::string> messages{
        LocalizationService::Localize("welcomeOnboarding", LocalizationPreprocess::None, args)};
    // One message, so the first accepted tap closes the popup. The delay of 1 second plus the 0.5
    // second fade keeps it open for at least 1.5 seconds against taps.
    auto popup = std::dynamic_pointer_cast<OnboardingInfoViewController>(
        factory->CreateOnboardingInfoViewController(title, messages, 1.0f));
    if (!popup) return;
    // Subscribed before presenting, as in the name step: the step is complete when the popup has
    // gone, however it was closed.
    popupDismissed_.Set(popup->AfterDismiss, popup, Alive(), [this] { Completed(); });
    screen()->PresentViewController(popup);
  });
}

void IntroductionStep::Completed() {
  // Removed before the base call, because completing announces this step and the handler would be
  // called for it.
  announcements_.Remove();
  popupDismissed_.Remove();
  OnboardingStep::Completed();
}

// ---- HighlightLootboxStep -----------------------------------------------------

void HighlightLootboxStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  // There are two ways in: this one for a hangar opened after the introduction was recorded, and
  // the announcement below for an introduction that ends while the hangar is already up.
  if (HangarViewController* hangar = screen())
    afterPresent_.Set(hangar->AfterPresent, ScreenOwner(), Alive(), [this] { CheckExecuteStep(); });
  if (OnboardingStepCompletedEvent* event = Announcements())
    announcements_.SetAnnouncement(*event, Alive(), [this](const std::string& name) { StepCompletedExecuteStep(name); });
  // A claim completes the step whether or not the highlight was ever shown.
  if (const auto* caches = Caches(); caches && caches->Lootbox)
    lootboxClaimed_.Set(caches->Lootbox->OnLootboxClaimed, caches->Lootbox, Alive(), [this] { Completed(); });
}

void HighlightLootboxStep::UnregisterViewCallbacks(ViewController&) {
  RemoveHandlers();
  ClearScreen();
}

void HighlightLootboxStep::RemoveHandlers() {
  // Used both when the screen goes and on completion, so after either of them no event reaches the
  // step until it is registered again.
  afterPresent_.Remove();
  announcements_.Remove();
  lootboxClaimed_.Remove();
}

void HighlightLootboxStep::CheckExecuteStep() {
  // On presentation there is no announced name to compare, so the record is read.
  if (HasScreen() && IsRecorded(IntroductionStep::StepName)) ExecuteStep();
}

void HighlightLootboxStep::StepCompletedExecuteStep(const std::string& stepName) {
  // Here the name is enough: the announcement itself says that the introduction has ended.
  if (HasScreen() && stepName == IntroductionStep::StepName) ExecuteStep();
}

void HighlightLootboxStep::ExecuteStep() {
  // Without the tutorial lootbox there is nothing to point at, and the step would wait for a claim
  // that may not come. Completing it lets the later steps go on.
  if (!OwnsTutorialLootbox()) {
    Completed();
    return;
  }
  StartDisplay();
}

void HighlightLootboxStep::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] {
    HangarView* view = ScreenView();
    if (!view) return;
    // False puts the view into the state for this step; Completed and Skip turn it back with true.
    view->SetViewsForOpenChestMenuStep(false);
    if (ButtonHighlight* highlight = view->LootboxButtonHighlight.Get()) highlight->SetActive(true);
  });
}

void HighlightLootboxStep::Completed() {
  // The view is restored before the base call announces the step, since a step started by that
  // announcement may arrange the same view for itself. Without a screen the restoring is left out
  // and the step still completes.
  if (HangarView* view = ScreenView()) {
    if (ButtonHighlight* highlight = view->LootboxButtonHighlight.Get()) highlight->SetActive(false);
    view->SetViewsForOpenChestMenuStep(true);
  }
  RemoveHandlers();
  OnboardingStep::Completed();
}

void HighlightLootboxStep::Skip() {
  if (HangarView* view = ScreenView()) view->SetViewsForOpenChestMenuStep(true);
}

// ---- HighlightBattleStep ------------------------------------------------------

void HighlightBattleStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  // No presentation event is used: announcements start this step, including the repeated ones for
  // recorded steps when the hangar is presented again.
  if (OnboardingStepCompletedEvent* event = Announcements())
    announcements_.SetAnnouncement(*event, Alive(), [this](const std::string& name) { ExecuteStep(name); });
  OnSceneChanged(sceneChanged_, [this](const std::string& scene) { CheckCompleteness(scene); });
}

// Only the screen is dropped. The scene subscription has to outlast the hangar, because the match
// starts after it has gone; an announcement arriving meanwhile finds no view and does nothing.
void HighlightBattleStep::UnregisterViewCallbacks(ViewController&) { ClearScreen(); }

void HighlightBattleStep::ExecuteStep(const std::string&) {
  // The announced name is ignored and the record read instead, so any announcement after the
  // tutorial lootbox was claimed can start the highlight.
  if (!IsRecorded(HighlightClaimTutorialLootboxStep::StepName)) return;
  HangarView* view = ScreenView();
  if (!view) return;
  // Done at once, ahead of the routine that brings up the highlight.
  view->SetViewsForOnboardingHighlightBattleStep(false);
  StartDisplay();
}

void HighlightBattleStep::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] {
    HangarView* view = ScreenView();
    ButtonHighlight* highlight = view ? view->BattleButtonHighlight.Get() : nullptr;
    if (!highlight) return;
    // The caption is set before the highlight becomes active, so it does not appear with an old
    // text.
    highlight->Setup(UpperCaseText("letsBattle"));
    highlight->SetActive(true);
  });
}

void HighlightBattleStep::CheckCompleteness(const std::string& sceneName) {
  if (sceneName == kMatchScene) Completed();
}

void HighlightBattleStep::Completed() {
  // Both subscriptions outlive the screen, so this is the place that ends them.
  announcements_.Remove();
  sceneChanged_.Remove();
  OnboardingStep::Completed();
}

void HighlightBattleStep::Skip() {
  HangarView* view = ScreenView();
  if (!view) return;
  // Reverses the two parts of the display: the highlight from StartDisplay and the view state from
  // ExecuteStep.
  if (ButtonHighlight* highlight = view->BattleButtonHighlight.Get()) highlight->SetActive(false);
  view->SetViewsForOnboardingHighlightBattleStep(true);
}

// ---- HighlightUpgradeStep -----------------------------------------------------

void HighlightUpgradeStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  HangarViewController* hangar = screen();
  if (!hangar) return;
  afterPresent_.Set(hangar->AfterPresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
  // The delivery subscription completes the step, while AfterPresent only shows it. They are
  // independent, so a claim counts even if the highlight was not displayed.
  if (const auto* caches = Caches(); caches && caches->PendingDeliveries)
    deliveryClaimed_.Set(caches->PendingDeliveries->OnDeliveryClaimed, caches->PendingDeliveries, Alive(),
                         [this](const std::string& itemType) { CheckCompleteness(itemType); });
}

// The delivery subscription stays: the upgrade is claimed on the upgrade screen.
void HighlightUpgradeStep::UnregisterViewCallbacks(ViewController&) { ClearScreen(); }

void HighlightUpgradeStep::ExecuteStep() {
  // Checked on each presentation of the hangar, so the highlight first appears when the player
  // returns with the first battle recorded.
  if (IsRecorded(FirstBattleStep::StepName) && HasScreen()) StartDisplay();
}

void HighlightUpgradeStep::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] {
    HangarView* view = ScreenView();
    if (!view) return;
    view->SetViewsForOnboardingHighlightUpgradeStep(false);
    if (ButtonHighlight* highlight = view->UpgradeButtonHighlight.Get()) {
      // One space: the arrow with a blank caption.
      highlight->Setup(" ");
      highlight->SetActive(true);
    }
  });
}

void HighlightUpgradeStep::CheckCompleteness(const std::string& itemType) {
  // A claimed delivery of another type leaves the step pending; only "AircraftUpgrade" ends it.
  if (itemType == kAircraftUpgrade) Completed();
}

void HighlightUpgradeStep::Completed() {
  // On the upgrade screen the hangar is no longer bound and the view is null: the restoring is
  // passed over, but the record and the announcement still follow.
  if (HangarView* view = ScreenView()) {
    if (ButtonHighlight* highlight = view->UpgradeButtonHighlight.Get()) highlight->SetActive(false);
    view->SetViewsForOnboardingHighlightUpgradeStep(true);
  }
  afterPresent_.Remove();
  deliveryClaimed_.Remove();
  OnboardingStep::Completed();
}

// ---- HighlightStoreStep -------------------------------------------------------

void HighlightStoreStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  if (OnboardingStepCompletedEvent* event = Announcements())
    announcements_.SetAnnouncement(*event, Alive(), [this](const std::string& name) { ExecuteStep(name); });
  if (const auto* caches = Caches(); caches && caches->Store)
    freeItemClaimed_.Set(caches->Store->OnFreeItemClaimed, caches->Store, Alive(), [this] { Completed(); });
}

// The subscriptions stay, so a free item claimed after the hangar has gone still completes the
// step. Completed removes them.
void HighlightStoreStep::UnregisterViewCallbacks(ViewController&) { ClearScreen(); }

bool HighlightStoreStep::StoreHoldsUnclaimedFreeItem() const {
  const auto* caches = Caches();
  const MetagameFreeItem* item = caches && caches->Store ? caches->Store->FreeItem() : nullptr;
  // False without a store cache, without a free item, and for one already claimed.
  return item && !item->claimed;
}

void HighlightStoreStep::ExecuteStep(const std::string&) {
  // Called for any announcement, so the order is kept by the record of the upgrade claim, not by
  // the name.
  if (!IsRecorded(HighlightClaimUpgradeStep::StepName) || !HasScreen()) return;
  // A player whose battle is counted is past this lesson: the step completes without a display, so
  // it does not hold up the steps after it.
  if (BattleCounted()) {
    Completed();
    return;
  }
  StartDisplay();
}

void HighlightStoreStep::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] {
    HangarView* view = ScreenView();
    // Tested inside the routine, so it sees the store as it is when the highlight is about to
    // show. With nothing to claim the view is left unchanged.
    if (!view || !StoreHoldsUnclaimedFreeItem()) return;
    view->SetViewsForOnboardingHighlightStoreStep(false);
    if (ButtonHighlight* highlight = view->StoreButtonHighlight.Get()) highlight->SetActive(true);
  });
}

void HighlightStoreStep::Completed() {
  if (HangarView* view = ScreenView()) {
    // The view is given back before the announcement, as later steps may arrange it for
    // themselves.
    view->SetViewsForOnboardingHighlightStoreStep(true);
    if (ButtonHighlight* highlight = view->StoreButtonHighlight.Get()) highlight->SetActive(false);
  }
  // Removed before the base call, which announces this very step and would otherwise run
  // ExecuteStep again.
  announcements_.Remove();
  freeItemClaimed_.Remove();
  OnboardingStep::Completed();
}

void HighlightStoreStep::Skip() {
  if (HangarView* view = ScreenView()) view->SetViewsForOnboardingHighlightStoreStep(true);
}

// ---- HighlightSecondBattleStep ------------------------------------------------

void HighlightSecondBattleStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  if (HangarViewController* hangar = screen())
    afterPresent_.Set(hangar->AfterPresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
  // Kept alive when the hangar goes, as in the first battle highlight, because the match scene
  // loads after that.
  OnSceneChanged(sceneChanged_, [this](const std::string& scene) { CheckCompleteness(scene); });
}

void HighlightSecondBattleStep::UnregisterViewCallbacks(ViewController&) { ClearScreen(); }

void HighlightSecondBattleStep::ExecuteStep() {
  // Both the claimed upgrade and a bound screen are needed. Until then each presentation ends here
  // and the step stays pending.
  if (!IsRecorded(HighlightClaimUpgradeStep::StepName) || !HasScreen()) return;
  // If the battle is already counted, the highlight would send the player to a lesson that is
  // over.
  if (BattleCounted()) {
    Completed();
    return;
  }
  // Changed directly, while the highlight waits for the routine.
  if (HangarView* view = ScreenView()) view->SetViewsForOnboardingHighlightSecondBattleStep(false);
  StartDisplay();
}

void HighlightSecondBattleStep::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] {
    HangarView* view = ScreenView();
    // The same highlight object serves the first battle step, so caption and activation are set
    // again here.
    ButtonHighlight* highlight = view ? view->BattleButtonHighlight.Get() : nullptr;
    if (!highlight) return;
    highlight->Setup(UpperCaseText("letsBattle"));
    highlight->SetActive(true);
  });
}

void HighlightSecondBattleStep::CheckCompleteness(const std::string& sceneName) {
  // The first match loads the same scene while this step may already be listening. The record of
  // the upgrade claim keeps that match from completing it.
  if (IsRecorded(HighlightClaimUpgradeStep::StepName) && sceneName == kMatchScene) Completed();
}

void HighlightSecondBattleStep::Completed() {
  // Ends the subscriptions that were kept when the screen was dropped, before the completion is
  // announced.
  afterPresent_.Remove();
  sceneChanged_.Remove();
  OnboardingStep::Completed();
}

void HighlightSecondBattleStep::Skip() {
  HangarView* view = ScreenView();
  if (!view) return;
  if (ButtonHighlight* highlight = view->BattleButtonHighlight.Get()) highlight->SetActive(false);
  // Undoes the change made in ExecuteStep, so the hangar is usable again after a skip.
  view->SetViewsForOnboardingHighlightSecondBattleStep(true);
}

// ---- HighlightQuestsStep ------------------------------------------------------

void HighlightQuestsStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  if (HangarViewController* hangar = screen())
    afterPresent_.Set(hangar->AfterPresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
  // The claim is heard through the quests cache, not the screen, so it also counts after the
  // hangar has been left.
  if (const auto* caches = Caches(); caches && caches->Quests)
    questClaimed_.Set(caches->Quests->OnQuestClaimed, caches->Quests, Alive(), [this] { Completed(); });
}

void HighlightQuestsStep::UnregisterViewCallbacks(ViewController&) { ClearScreen(); }

void HighlightQuestsStep::ExecuteStep() {
  // Comes after the second battle highlight; before that is recorded, presenting the hangar does
  // nothing for this step.
  if (!IsRecorded(HighlightSecondBattleStep::StepName) || !HasScreen()) return;
  const auto* caches = Caches();
  // No cache and no tutorial quest are treated alike: there is no quest to point at, so the step
  // completes instead of waiting.
  if (!caches || !caches->Quests || !caches->Quests->PlayerHasTutorialQuest()) {
    Completed();
    return;
  }
  StartDisplay();
}

void HighlightQuestsStep::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] {
    HangarView* view = ScreenView();
    if (ButtonHighlight* highlight = view ? view->QuestsButtonHighlight.Get() : nullptr) highlight->SetActive(true);
  });
}

void HighlightQuestsStep::Completed() {
  // Switches the highlight off if the hangar is still bound; without a view only the subscriptions
  // and the base call remain.
  if (HangarView* view = ScreenView())
    if (ButtonHighlight* highlight = view->QuestsButtonHighlight.Get()) highlight->SetActive(false);
  afterPresent_.Remove();
  questClaimed_.Remove();
  OnboardingStep::Completed();
}

void HighlightQuestsStep::Skip() {
  // After a skip neither a new presentation of the hangar nor a claimed quest reaches this step.
  // It announces nothing itself.
  afterPresent_.Remove();
  questClaimed_.Remove();
}

}  // namespace cv
