#pragma once
// The offline tutorial match: twelve scripted steps driven once a frame by a
// small state machine. It pauses and resumes the jets and the tutorial's
// clock, teleports the player's jet, spotlights HUD elements, shows popups,
// restarts from the last checkpoint after a death or a broken rule and then
// lets the player skip to the next checkpoint. After the last step the
// computer pilot takes the jet and OnMatchEnded is raised.
//
//   Popup --(closed, or no popup: next frame)--> Start --(1 frame)--> Step
//   Step --finished--> Finish --(next is a checkpoint)--> Transition (fade) --> Popup
//                             \--(otherwise)--> Popup
//   Step --finished, last step--> EndTutorial
//   death / broken rule --> Idle --(fade)--> Popup of the last checkpoint
//   skip --> Idle --(fade)--> Popup of the next checkpoint, or EndTutorial
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "combat/data/aircraft_attributes.h"
#include "firstrun/tutorial/tutorial_interfaces.h"
#include "firstrun/tutorial/tutorial_state_machine.h"
#include "firstrun/tutorial/tutorial_step.h"
#include "hud/markers/target_screen.h"
#include "match/flow/damage_source.h"
#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace cv {

class AircraftPrefabsCollection;
class Clock;
class DroneHealthSystem;
class HealthComponent;
class IPlayerHud;
class SystemsController;
class TutorialOverlayViewController;

struct TutorialPlayerJetConfig {
  std::string aircraftId;
  AircraftAttributes attributes;
};

class TutorialController final : public Component, public ITutorialController {
 public:
  static constexpr int StepCount = 12;
  static constexpr std::int32_t PlayerLives = 999;
  static constexpr float DeathResetDelay = 2.0f;
  static constexpr float ResetLeverValue = 0.5f;

  // Authored with the scene.
  TutorialPlayerJetConfig playerJetConfig;
  OuterArrowConfig overrideOuterArrowConfig;
  TutorialUiInfo resetPopup;
  std::vector<Ref<DroneHealthSystem>> targets;
  // The tutorial's clock, on this object (the scene's match assets).
  Clock* clock = nullptr;
  std::shared_ptr<TutorialStep> tutorialStepIdle, tutorialAirplaneControl, tutorialAirplaneTargetApproximation,
      tutorialTargeting, tutorialMissileLaunch, tutorialAirplaneTargetApproximationSpecialMissile,
      tutorialTargetingSpecialMissile, tutorialSwitchMissile, tutorialMissileLaunchSpecialMissile,
      tutorialMachineGunTargets, tutorialAvoidingMissile, tutorialUsingFlare;

  Event<> OnMatchStarted;
  Event<> OnMatchEnded;
  // Each step as it begins (its index and analytics name): the autopilot's
  // one line a step.
  Event<int, const std::string&> OnStepBegan;

  void Setup(const AircraftPrefabsCollection* aircraftPrefabsCollection,
             TutorialOverlayViewController* overlayViewController, IPlayerHud* playerHud,
             ITutorialViewController* tutorialVc);
  void SkipToNextCheckpoint();

  // ITutorialController.
  void SetSystemsPause(bool isPaused) override;
  void DelayCallback(std::function<void()> callback, float delay) override;
  void TeleportPlayer(Transform* newTransform) override;
  void FadeInOverlay(Transform* objectTransform, Transform* indicatorTransform) override;
  void FadeOutOverlay() override;
  void SetOnboardingBubble(bool isLeft, const std::string& titleKey, const std::string& messageKey,
                           Transform* anchorTransform) override;

  // For the screen, the autopilot and tests.
  TutorialStates CurrentState() const { return machine_ ? machine_->CurrentState() : TutorialStates::InitialTransition; }
  int CurrentStepIndex() const { return currentStepIndex_; }
  bool Skipable() const { return skipable_; }
  int TimesPlayerDied() const { return timesPlayerDied_; }
  int TimesSanityCheckFailed() const { return timesSanityCheckFailed_; }
  const std::vector<TutorialStep*>& Steps() const { return tutorialSteps_; }
  TutorialStep* CurrentStep() const;
  SystemsController* PlayerJet() const { return playerJet_.Get(); }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void InstantiatePlayer();
  void HandlePlayerDestroyed(const DamageSource& source);
  void HandleDroneDestroyed();
  void PopupEntry();
  void PopupUpdate();
  void StepStart();
  void StepUpdate();
  void FinishUpdate();
  void EndTutorial();
  void ResetToLastCheckpoint();
  void ResetToTutorialStep(int target);
  // The step the current one's analytics name is taken from.
  std::string StepName() const;

  const AircraftPrefabsCollection* aircraftPrefabsCollection_ = nullptr;
  TutorialOverlayViewController* overlayViewController_ = nullptr;
  IPlayerHud* playerHud_ = nullptr;
  ITutorialViewController* tutorialVc_ = nullptr;
  Ref<SystemsController> playerJet_;
  std::vector<TutorialStep*> tutorialSteps_;
  std::vector<TutorialStep*> checkpointSteps_;
  std::unique_ptr<TutorialStateMachine> machine_;
  int currentStepIndex_ = 0;
  bool skipable_ = false;
  int timesPlayerDied_ = 0, timesSanityCheckFailed_ = 0;
  // Bumped by every skip and reset: a death's delayed reset that a skip
  // overtook does nothing.
  std::uint64_t resetGeneration_ = 0;
  std::vector<std::pair<Ref<DroneHealthSystem>, EventToken>> droneTokens_;
  Ref<HealthComponent> playerHealth_;
  EventToken destroyedToken_ = 0;
};

}  // namespace cv
