/*
 * Holds the widgets that the template fills in and the events that the battle controller listens
 * to. A press goes from a button through a Handle method to an event; the controller answers with
 * SetActions and by updating the gauge and the strips, so the rules of starting a match stay out
 * of the view.
 */
#pragma once
// The battle screen's view: the practice and online tabs, their action
// buttons, the fuel gauge and the three loadout strips.
#include <string>
#include <vector>

#include "app/ui/topbar/button_highlight.h"
#include "app/ui/view.h"
#include "app/widgets/fuel_tank_view.h"
#include "hangar/loadout/loadout_view.h"
#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace cv {

// The view's action layouts (not the match scene's MatchType).
enum class BattleMatchType { None = 0, Offline = 1, Online = 2 };

class BattleView : public RegularView {
 public:
  static constexpr float TabTweenSeconds = 0.25f;
  // At this scale a tab of 300 by 110 shows as 276 by about 101.
  static constexpr float IdleTabScale = 0.92f;

  // The view's methods test these references before use, so a template may leave some unset.
  Ref<Button> cancelButton;
  Ref<Button> offlineButton;
  Ref<Image> offlineButtonImage;
  Ref<Image> offlineButtonOutline;
  Ref<Button> onlineButton;
  Ref<Image> onlineButtonImage;
  Ref<Image> onlineButtonOutline;
  Ref<Button> startButton;
  Ref<Button> attackButton;
  Ref<Button> defendButton;
  Ref<Button> fuelButton;
  Ref<FuelTankView> fuelTankView;
  Ref<LoadoutView> missileLoadoutView;
  Ref<LoadoutView> countermeasureLoadoutView;
  Ref<LoadoutView> enhancementLoadoutView;
  Ref<GameObject> loadouts;
  SpritePtr offlineIdle, offlineSelected, onlineIdle, onlineSelected;
  // A null sprite means that state has no frame, and SelectTab then hides the outline image.
  SpritePtr idleOutline, selectedOutline;
  Ref<ButtonHighlight> OnboardingAttackButtonHighlight;
  Ref<ButtonHighlight> OnboardingDefendButtonHighlight;
  // Hint bubbles over the three strips.
  Ref<GameObject> OnboardingBubbleMissiles;
  Ref<GameObject> OnboardingBubbleCountermeasures;
  Ref<GameObject> OnboardingBubbleEnhancements;

  // The controller keeps pointers to these events from Present to Dismiss, so the view must stay
  // alive until Dismiss has run.
  Event<> OnCancelClicked, OnOfflineClicked, OnOnlineClicked, OnStartClicked, OnPracticeDefendClicked,
      OnPracticeAttackClicked, OnFuelClicked;

  std::vector<std::string> OnboardingSteps() const override {
    return {"FirstBattleStep", "EquipConsumablesBattleView", "SecondBattleStep"};
  }
  FuelTankView* FuelView() const { return fuelTankView; }
  LoadoutView* MissileLoadoutView() const { return missileLoadoutView; }
  LoadoutView* CountermeasureLoadoutView() const { return countermeasureLoadoutView; }
  LoadoutView* EnhancementLoadoutView() const { return enhancementLoadoutView; }

  void HandleCancelClick() { OnCancelClicked.Raise(); }
  void HandleOfflineClick();
  void HandleOnlineClick();
  void HandleStartClick() { OnStartClicked.Raise(); }
  void HandlePracticeAttackClick();
  void HandlePracticeDefendClick();
  void HandleFuelClick() { OnFuelClicked.Raise(); }
  void SetActions(BattleMatchType type);
  static void SetOutlineSize(Image* image, bool hasBorder);
  // Call this once the view is enabled: OnEnable binds the offline tab again, which undoes the
  // listener removal done here.
  void SetupViewForFirstBattleStep();
  void SetupViewForSecondBattleStep(bool enableMatch);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SelectTab(bool offline);
  void SetPracticeInteractable(bool interactable);
  // Pairs each bound button with the token of its listener, filled in OnEnable and emptied in
  // OnDisable.
  std::vector<std::pair<Button*, EventToken>> tokens_;
};

void RegisterBattleViewTemplate();

}  // namespace cv
