// The three steps of the battle set-up screen.
#include <memory>
#include <string>

#include "firstrun/onboarding/steps/onboarding_steps.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/data/item_data.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"
#include "shell/text/localization.h"

namespace cv {

namespace {
constexpr const char* kBattleMatchScene = "MatchScene";

void ShowBubble(const Ref<GameObject>& bubble, bool shown, const char* messageKey = nullptr) {
  GameObject* object = bubble.Get();
  if (!object) return;
  // The text is set before the bubble is activated, so it does not appear with its previous
  // message. Hiding leaves the text alone.
  if (shown && messageKey) SetOnboardingBubbleText(object, messageKey);
  object->SetActive(shown);
}
}  // namespace

void SetOnboardingBubbleText(GameObject* bubble, const std::string& messageKey) {
  // A null bubble, or one without a text, is passed over.
  if (Text* text = bubble ? bubble->GetComponentInChildren<Text>(true) : nullptr)
    text->SetText(LocalizationService::Localize(messageKey));
}

std::optional<ConsumableLoadouts> OnboardingUnequippedConsumables(const OnboardingController* controller) {
  // No value means that the answer is not known, which differs from a value with empty lists:
  // UpdateStepState waits on the former and may complete the step on the latter.
  if (!controller || !controller->ConsumableCollection()) return std::nullopt;
  auto consumables = std::dynamic_pointer_cast<MetagameConsumablesCache>(controller->Caches().Consumables);
  if (!consumables) return std::nullopt;
  return consumables->GetUnequippedConsumables(*controller->ConsumableCollection());
}

// ---- FirstBattleStep ----------------------------------------------------------

void FirstBattleStep::RegisterViewCallbacks(ViewController& vc) {
  // Bound first, because screen() below gives the screen taken from here; it is null when the step
  // has no battle screen, and then nothing is subscribed.
  BindScreen(vc);
  BattleViewController* battle = screen();
  if (!battle) return;
  beforePresent_.Set(battle->BeforePresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
  OnSceneChanged(sceneChanged_, [this](const std::string& scene) { CheckCompleteness(scene); });
}

// The scene subscription stays: the match starts as the screen goes.
void FirstBattleStep::UnregisterViewCallbacks(ViewController&) {
  beforePresent_.Remove();
  ClearScreen();
}

void FirstBattleStep::ExecuteStep() {
  // A counted battle only suppresses the display. Unlike the two later steps, this one does not
  // complete here but waits for the match scene.
  if (HasScreen() && !BattleCounted()) StartDisplay();
}

void FirstBattleStep::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] {
    // Looked up when the routine runs, not captured when it was started, since the view may have
    // gone in between.
    BattleView* view = ScreenView();
    if (!view) return;
    view->SetupViewForFirstBattleStep();
    if (ButtonHighlight* highlight = view->OnboardingDefendButtonHighlight.Get()) highlight->SetActive(true);
  });
}

void FirstBattleStep::CheckCompleteness(const std::string& sceneName) {
  if (sceneName == kBattleMatchScene) Completed();
}

void FirstBattleStep::Completed() {
  // The subscriptions go before the base call, which records and announces the step: another scene
  // change can then no longer complete it again.
  beforePresent_.Remove();
  sceneChanged_.Remove();
  OnboardingStep::Completed();
}

// ---- EquipConsumablesBattleView -----------------------------------------------

void EquipConsumablesBattleView::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  if (BattleViewController* battle = screen())
    beforePresent_.Set(battle->BeforePresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
  // The observer lasts only as long as the screen is shown: the bubbles it updates belong to that
  // screen's view.
  if (const auto* caches = Caches(); caches && caches->Consumables)
    consumables_.SetObserver(caches->Consumables, EventKey{this, "OnConsumablesCacheChanged"}, Alive(),
                             [this](const IMetagameConsumablesCache& cache) { OnConsumablesCacheChanged(cache); });
}

void EquipConsumablesBattleView::UnregisterViewCallbacks(ViewController&) {
  beforePresent_.Remove();
  consumables_.Remove();
  ClearScreen();
}

void EquipConsumablesBattleView::OnConsumablesCacheChanged(const IMetagameConsumablesCache&) { UpdateStepState(); }

void EquipConsumablesBattleView::ExecuteStep() {
  // Tested before the first step's record, so a player whose battle is already counted passes this
  // step without any display.
  if (BattleCounted()) {
    Completed();
    return;
  }
  if (IsRecorded(FirstBattleStep::StepName) && HasScreen()) StartDisplay();
}

void EquipConsumablesBattleView::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] {
    const auto* caches = Caches();
    // The loadouts are emptied so that the player has something to fill. Left full, the update
    // below would find no bubble to show and complete the step at once.
    if (auto consumables = std::dynamic_pointer_cast<MetagameConsumablesCache>(caches ? caches->Consumables : nullptr))
      consumables->ClearLoadouts();
    if (BattleView* view = ScreenView()) view->SetupViewForSecondBattleStep(false);
    UpdateStepState();
  });
}

void EquipConsumablesBattleView::UpdateStepState() {
  BattleView* view = ScreenView();
  // The loadouts are the second battle's lesson: on the first battle screen
  // a full default loadout would end it there, and the second battle's
  // set-up would take over the first's.
  if (!view || !IsRecorded(FirstBattleStep::StepName)) return;
  // All three are hidden before one is chosen, so at most one bubble is visible, and none remains
  // from an earlier state when the method returns early or completes.
  ShowBubble(view->OnboardingBubbleMissiles, false);
  ShowBubble(view->OnboardingBubbleCountermeasures, false);
  ShowBubble(view->OnboardingBubbleEnhancements, false);
  const auto unequipped = OnboardingUnequippedConsumables(OnboardingController);
  const auto* caches = Caches();
  // Without this data the step stays pending; completing it on a guess would skip the lesson.
  if (!unequipped || !caches || !caches->Consumables) return;
  const IMetagameConsumablesCache& loadouts = *caches->Consumables;
  // A category gets its bubble only if it has room and the player owns something to put in. With
  // missiles full and countermeasures open with one left over, the countermeasures bubble shows. A
  // category that is open but has nothing left to equip is passed over, so it cannot block the
  // step; when none qualifies, the step is complete.
  if (!loadouts.IsMissilesLoadoutFull() && !unequipped->Missiles.empty())
    ShowBubble(view->OnboardingBubbleMissiles, true, "onboarding_bubble_missiles");
  else if (!loadouts.IsCountermeasuresLoadoutFull() && !unequipped->Countermeasures.empty())
    ShowBubble(view->OnboardingBubbleCountermeasures, true, "onboarding_bubble_countermeasures");
  else if (!loadouts.IsEnhancementsLoadoutFull() && !unequipped->Enhancements.empty())
    ShowBubble(view->OnboardingBubbleEnhancements, true, "onboarding_bubble_enhancements");
  else
    Completed();
}

void EquipConsumablesBattleView::Completed() {
  // The observer is removed first, so a later change of the loadouts cannot complete the step a
  // second time.
  consumables_.Remove();
  beforePresent_.Remove();
  OnboardingStep::Completed();
}

// ---- SecondBattleStep ---------------------------------------------------------

void SecondBattleStep::RegisterViewCallbacks(ViewController& vc) {
  BindScreen(vc);
  if (BattleViewController* battle = screen())
    beforePresent_.Set(battle->BeforePresent, ScreenOwner(), Alive(), [this] { ExecuteStep(); });
  // The equip step ends while this same screen is already up, after BeforePresent has passed. Its
  // announcement is what starts this step then; BeforePresent covers a screen opened later.
  if (OnboardingStepCompletedEvent* event = Announcements())
    announcements_.SetAnnouncement(*event, Alive(), [this](const std::string& name) { CheckExecuteStep(name); });
  OnSceneChanged(sceneChanged_, [this](const std::string& scene) { CheckCompleteness(scene); });
}

void SecondBattleStep::UnregisterViewCallbacks(ViewController&) {
  RemoveHandlers();
  ClearScreen();
}

void SecondBattleStep::RemoveHandlers() {
  beforePresent_.Remove();
  announcements_.Remove();
  sceneChanged_.Remove();
}

// The announced name is not compared: ExecuteStep reads the record, so any announcement is a
// chance to check again, and unrelated ones end at its first test.
void SecondBattleStep::CheckExecuteStep(const std::string&) { ExecuteStep(); }

void SecondBattleStep::ExecuteStep() {
  if (!HasScreen() || !IsRecorded(EquipConsumablesBattleView::StepName)) return;
  // The record of the equip step is tested first, so even with a counted battle this step does not
  // finish ahead of it.
  if (BattleCounted()) {
    Completed();
    return;
  }
  StartDisplay();
}

void SecondBattleStep::StartDisplay() {
  StartRoutine(Gate::OnScreen, [this] {
    BattleView* view = ScreenView();
    if (!view) return;
    // Same set-up call as in the equip step, but with true: this time the loadouts are done and
    // the attack button is next.
    view->SetupViewForSecondBattleStep(true);
    if (ButtonHighlight* highlight = view->OnboardingAttackButtonHighlight.Get()) highlight->SetActive(true);
  });
}

void SecondBattleStep::CheckCompleteness(const std::string& sceneName) {
  // The first battle loads the same scene, so the scene name alone would let it complete this
  // step. The record of the equip step tells the two battles apart.
  if (sceneName == kBattleMatchScene && IsRecorded(EquipConsumablesBattleView::StepName)) Completed();
}

void SecondBattleStep::Completed() {
  // Handlers and screen are dropped before the announcement, which would otherwise come back to
  // this step through its own subscription.
  RemoveHandlers();
  ClearScreen();
  OnboardingStep::Completed();
}

}  // namespace cv
