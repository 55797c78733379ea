/*
 * A step is given its screen's controller in RegisterViewCallbacks and gives it up in
 * UnregisterViewCallbacks. In between it puts up a popup, bubble or highlight, then waits for a
 * cache event or a scene change that leads to Completed. The StepHandler members hold those waits,
 * one for each event. Steps also chain by name: a completed step is announced, and a step with an
 * announcements_ handler can start on the screen already showing. A wait on a cache or a scene can
 * outlast its screen, so a step may complete after that screen has gone.
 */
#pragma once
// The 21 steps of the guided first run in the menus, one class per step,
// each named by its class name and bound to the one screen type whose view
// lists it. RegisterOnboardingSteps puts all of them in the step registry.
#include <string>

#include <vector>

#include "app/model/metagame_caches.h"
#include "app/ui/topbar/button_highlight.h"
#include "clans/quests/quests_view.h"
#include "clans/quests/quests_view_controller.h"
#include "firstrun/onboarding/steps/screen_step.h"
#include "hangar/battle/battle_view_controller.h"
#include "hangar/lootbox/lootbox_inventory_view_controller.h"
#include "hangar/lootbox/lootbox_popup_view_controller.h"
#include "hangar/menu/hangar_view_controller.h"
#include "menus/inventory/inventory_view_controller.h"
#include "menus/store/store_view_controller.h"
#include "menus/upgrades/upgrade_store_view_controller.h"
#include "metagame/data/item_data.h"
#include "platform/scene/object.h"
#include "shell/settings/env_player_prefs.h"

namespace cv {

// The owned consumables in no loadout, by category; none without the
// player's consumables or the catalogue.
std::optional<ConsumableLoadouts> OnboardingUnequippedConsumables(const OnboardingController* controller);

// The text of a bubble that is a plain node with one label: the key's text.
void SetOnboardingBubbleText(GameObject* bubble, const std::string& messageKey);

// Every step of this file in the registry; once is enough, again is harmless.
void RegisterOnboardingSteps();

// Turns the class name itself into the step's name, so HighlightStoreStep is "HighlightStoreStep"
// both in the player's record and in the packaged list. Renaming a class therefore changes what is
// looked up: a completion recorded under the old name no longer matches. StepName gives the name
// without an object, Name() through the base class.
#define CV_ONBOARDING_STEP_NAME(Class)                  \
  static constexpr const char* StepName = #Class;       \
  std::string Name() const override { return StepName; }

// ---- hangar ---------------------------------------------------------------

// The change-name popup on the first hangar, the hangar's other entries
// hidden until the lootbox step shows them again.
class ChangeNameStep final : public ScreenStep<HangarViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(ChangeNameStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void Skip() override;
  // The popup is not shown a second time. When the stored preference says it was shown before, the
  // step completes on the next hangar, so an app that ended over the open popup can't hold up the
  // steps behind it.
  void ExecuteStep();

 protected:
  void StartDisplay() override;

 private:
  // The step ends when the popup is dismissed, whether or not a name was entered: a tap on the
  // backdrop is enough.
  StepHandler afterPresent_, popupDismissed_;
};

// The welcome popup with the player's name, once the change-name popup closed.
class IntroductionStep final : public ScreenStep<HangarViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(IntroductionStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  // Takes the name of a step that has just completed. On the first hangar the change-name popup is
  // still open when this step is registered, so it has to wait for that name before it presents a
  // popup of its own.
  void ExecuteStep(const std::string& stepName);

 protected:
  void StartDisplay() override;

 private:
  StepHandler announcements_, popupDismissed_;
};

// Points at the lootbox button while the hangar's other entries stay hidden. It ends when the
// tutorial lootbox is claimed, or at the next hangar if the box went while another screen was up,
// and either way the hidden entries come back.
class HighlightLootboxStep final : public ScreenStep<HangarViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(HighlightLootboxStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void Skip() override;
  void CheckExecuteStep();
  // Serves the hangar already on screen when the welcome popup closes. A hangar presented later,
  // with that step recorded, gets its highlight without any announcement.
  void StepCompletedExecuteStep(const std::string& stepName);
  void ExecuteStep();

 protected:
  void StartDisplay() override;

 private:
  // Once the step is complete, later lootbox claims and deliveries must not run it again: they
  // would show controls that another step has hidden and report the completion twice.
  void RemoveHandlers();
  StepHandler afterPresent_, announcements_, lootboxClaimed_;
};

class HighlightBattleStep final : public ScreenStep<HangarViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(HighlightBattleStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void Skip() override;
  void ExecuteStep(const std::string& stepName);
  // Judges by the name of the scene made active. The player reaches the match through the battle
  // screen, so the hangar that showed the highlight has already been replaced when this runs.
  void CheckCompleteness(const std::string& sceneName);

 protected:
  void StartDisplay() override;

 private:
  StepHandler announcements_, sceneChanged_;
};

// Keeps the upgrade button in view, highlighted, and hides battle and store until an upgrade has
// been claimed.
class HighlightUpgradeStep final : public ScreenStep<HangarViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(HighlightUpgradeStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void ExecuteStep();
  // The delivery cache carries lootboxes as well as aircraft upgrades, so the item type decides
  // whether a claim counts for this step.
  void CheckCompleteness(const std::string& itemType);

 protected:
  void StartDisplay() override;

 private:
  // The claim happens on the upgrade screen, so deliveryClaimed_ has to go on listening after the
  // hangar is gone.
  StepHandler afterPresent_, deliveryClaimed_;
};

// Hides the controls and points at the store only while the store holds an
// unclaimed free item: without one the player could never reach a battle.
class HighlightStoreStep final : public ScreenStep<HangarViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(HighlightStoreStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void Skip() override;
  void ExecuteStep(const std::string& stepName);

 protected:
  void StartDisplay() override;

 private:
  // False both when the store has no free item and when the item is already claimed; in either
  // case the battle button must stay.
  bool StoreHoldsUnclaimedFreeItem() const;
  StepHandler announcements_, freeItemClaimed_;
};

// Follows the store step on the same hangar. A player with a battle already counted completes it
// with no highlight shown.
class HighlightSecondBattleStep final : public ScreenStep<HangarViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(HighlightSecondBattleStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void Skip() override;
  void ExecuteStep();
  void CheckCompleteness(const std::string& sceneName);

 protected:
  void StartDisplay() override;

 private:
  StepHandler afterPresent_, sceneChanged_;
};

class HighlightQuestsStep final : public ScreenStep<HangarViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(HighlightQuestsStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void Skip() override;
  void ExecuteStep();

 protected:
  void StartDisplay() override;

 private:
  StepHandler afterPresent_, questClaimed_;
};

// ---- lootbox screens --------------------------------------------------------

class ClickTutorialLootboxStep final : public ScreenStep<LootboxInventoryViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(ClickTutorialLootboxStep)
  static constexpr float BubbleDelaySeconds = 1.0f;
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void Skip() override;
  // The bubble comes BubbleDelaySeconds after the inventory is up. A box claimed within that
  // second completes the step first, and the routine still waiting must then leave the bubble
  // hidden.
  void ExecuteStep();

 protected:
  void StartDisplay() override;

 private:
  void HideBubble();
  StepHandler afterPresent_, lootboxClaimed_;
};

// Ends as soon as the unlock starts, not when it finishes; the claim step takes over on the same
// popup.
class HighlightUnlockTutorialLootboxStep final : public ScreenStep<LootboxPopupViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(HighlightUnlockTutorialLootboxStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void Skip() override;
  void ExecuteStep();
  void CheckCompleteness(const std::string& itemType);

 protected:
  void StartDisplay() override;

 private:
  StepHandler afterPresent_, deliveryStarted_;
};

class HighlightClaimTutorialLootboxStep final : public ScreenStep<LootboxPopupViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(HighlightClaimTutorialLootboxStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void Skip() override;
  // Serves a popup opened while the box was still unlocking: the claim highlight appears when the
  // delivery becomes ready, without the popup being presented again.
  void CheckExecuteStep(const std::string& itemType);
  void ExecuteStep();
  void CheckCompleteness(const std::string& itemType);

 protected:
  void StartDisplay() override;

 private:
  void RemoveHandlers();
  StepHandler afterPresent_, instantPurchase_, deliveryReady_, deliveryClaimed_;
};

// ---- battle set-up ----------------------------------------------------------

class FirstBattleStep final : public ScreenStep<BattleViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(FirstBattleStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void ExecuteStep();
  void CheckCompleteness(const std::string& sceneName);

 protected:
  void StartDisplay() override;

 private:
  StepHandler beforePresent_, sceneChanged_;
};

// Teaches the player to fill the loadouts, first emptying them. Whether there is anything to teach
// is settled at registration, before that emptying: afterwards every owned consumable would count
// as unequipped and the lesson would always run.
class EquipConsumablesBattleView final : public ScreenStep<BattleViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(EquipConsumablesBattleView)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void ExecuteStep();
  // Goes through missiles, countermeasures and enhancements in that order and shows one bubble. A
  // category is finished when its loadout is full or nothing unequipped is left for it: four
  // missiles owned and three equipped moves on to countermeasures, and one equipped flare finishes
  // those if it is the only kind owned.
  void UpdateStepState();
  void OnConsumablesCacheChanged(const IMetagameConsumablesCache& cache);

 protected:
  void StartDisplay() override;

 private:
  StepHandler beforePresent_, consumables_;
};

class SecondBattleStep final : public ScreenStep<BattleViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(SecondBattleStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  // The equip step can complete while this battle screen is up, so its name is awaited here and
  // the attack button is highlighted without a new screen.
  void CheckExecuteStep(const std::string& stepName);
  void ExecuteStep();
  void CheckCompleteness(const std::string& sceneName);

 protected:
  void StartDisplay() override;

 private:
  void RemoveHandlers();
  StepHandler beforePresent_, announcements_, sceneChanged_;
};

// ---- consumables inventory --------------------------------------------------

class EquipConsumablesInventory final : public ScreenStep<InventoryViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(EquipConsumablesInventory)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void ExecuteStep();
  void UpdateStepState();
  void OnConsumablesCacheChanged(const IMetagameConsumablesCache& cache);
  // The highlights move as the player acts: with an unequipped missile selected the select button
  // is lit, and with the missiles full the countermeasure loadout is lit instead. The earlier ones
  // have to go before the next is chosen, or two places would be pointed at.
  void ResetHighlights();
  void HighlightSlot(ConsumableType consumableType, const std::vector<std::string>& unequippedConsumablesArray,
                     ButtonHighlight* newLoadoutHighlight);

  ConsumableLoadouts unequippedConsumables;
  Ref<ButtonHighlight> loadoutHighlight;
  Ref<ButtonHighlight> slotHighlight;

 protected:
  void StartDisplay() override;

 private:
  StepHandler beforePresent_, updateView_, consumables_;
};

// ---- aircraft upgrades ------------------------------------------------------

class IntroduceUpgradesStep final : public ScreenStep<UpgradeStoreViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(IntroduceUpgradesStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void ExecuteStep();

 protected:
  void StartDisplay() override;

 private:
  // The popup has several pages, and only its dismissal after the last one completes the step; the
  // purchase highlight waits for that.
  StepHandler afterPresent_, popupDismissed_;
};

class HighlightPurchaseUpgradeStep final : public ScreenStep<UpgradeStoreViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(HighlightPurchaseUpgradeStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void ExecuteStep(const std::string& stepName);
  void CheckCompleteness(const std::string& itemType);

 protected:
  void StartDisplay() override;

 private:
  StepHandler announcements_, deliveryStarted_;
};

class HighlightClaimUpgradeStep final : public ScreenStep<UpgradeStoreViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(HighlightClaimUpgradeStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void CheckExecuteStep(const std::string& itemType);
  void ExecuteStep();
  void CheckCompleteness(const std::string& itemType);

 protected:
  void StartDisplay() override;

 private:
  StepHandler afterPresent_, deliveryReady_, deliveryClaimed_;
};

// Lights the back button as a bare frame once the upgrade is claimed. It waits for no tap: the
// step is recorded while the highlight still shows.
class ExitUpgradesStep final : public ScreenStep<UpgradeStoreViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(ExitUpgradesStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void ExecuteStep(const std::string& stepName);

 protected:
  void StartDisplay() override;

 private:
  StepHandler announcements_;
};

// ---- store and quests -------------------------------------------------------

class ClickFreeItemStep final : public ScreenStep<StoreViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(ClickFreeItemStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  // Depends on the store's free item: with none the step stays pending and shows nothing, with a
  // claimed one it completes, and with an unclaimed one the bubble appears and the list stops
  // scrolling until the claim.
  void ExecuteStep();

 protected:
  void StartDisplay() override;

 private:
  StepHandler beforePresent_, freeItemClaimed_;
};

class ClaimQuestStep final : public ScreenStep<QuestsViewController> {
 public:
  CV_ONBOARDING_STEP_NAME(ClaimQuestStep)
  void RegisterViewCallbacks(ViewController& vc) override;
  void UnregisterViewCallbacks(ViewController& vc) override;
  void Completed() override;
  void Skip() override;
  void ExecuteStep();

  // The list entry of the tutorial quest. A player whose quests don't include it completes the
  // step at once, with nothing to point at.
  Ref<QuestItem> tutorialQuestItem;

 protected:
  void StartDisplay() override;

 private:
  void TakeDown();
  StepHandler afterPresent_, questClaimed_;
};

#undef CV_ONBOARDING_STEP_NAME

}  // namespace cv
