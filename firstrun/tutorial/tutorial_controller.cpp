/*
 * Plays the tutorial's steps in order through a state machine that Update advances once a frame.
 * Setup has to run first: it gathers the steps, prepares the jet and drones and adds the states.
 * From then on a step's own tests decide whether it is finished or has broken a rule, while
 * popups, fades and delayed calls move the machine on through callbacks. These paths share the
 * step index, the machine's state and the reset generation. Idle has no handlers, so the machine
 * rests there until a callback takes it out.
 */
#include "firstrun/tutorial/tutorial_controller.h"

#include <algorithm>

#include "app/services/analytics.h"
#include "combat/ai/jet_ai_system.h"
#include "combat/health/drone_systems.h"
#include "combat/health/health_component.h"
#include "combat/health/jet_health_system.h"
#include "combat/jets/components_container.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_components.h"
#include "combat/jets/jet_system.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "combat/weapons/guns.h"
#include "firstrun/tutorial/tutorial_views.h"
#include "hud/player_hud.h"
#include "match/net/clock.h"
#include "match/net/input_flush_system.h"
#include "platform/core/routine.h"
#include "platform/scene/templates.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"
#include "shell/log/logger.h"

namespace cv {

namespace {

// A lost jet and a missing component both give null, so callers need a single check.
template <typename T>
T* OnJet(SystemsController* jet) {
  return jet ? jet->GetComponent<T>() : nullptr;
}

}  // namespace

// Null when the step list is empty, as it is before Setup or after a missing step. The state
// handlers rely on this and return early.
TutorialStep* TutorialController::CurrentStep() const {
  if (currentStepIndex_ < 0 || currentStepIndex_ >= static_cast<int>(tutorialSteps_.size())) return nullptr;
  return tutorialSteps_[static_cast<std::size_t>(currentStepIndex_)];
}

std::string TutorialController::StepName() const {
  const TutorialStep* step = CurrentStep();
  return step ? step->AnalyticsStepName : std::string();
}

void TutorialController::Setup(const AircraftPrefabsCollection* aircraftPrefabsCollection,
                               TutorialOverlayViewController* overlayViewController, IPlayerHud* playerHud,
                               ITutorialViewController* tutorialVc) {
  // The machine is created near the end of Setup, after every check that can fail. A failed call
  // thus leaves it null, Update does nothing, and no drone handler has been added yet.
  if (machine_) {
    Logger::Error("[TutorialController] Set up twice");
    return;
  }
  aircraftPrefabsCollection_ = aircraftPrefabsCollection;
  overlayViewController_ = overlayViewController;
  playerHud_ = playerHud;
  tutorialVc_ = tutorialVc;
  if (!playerHud_ || !tutorialVc_) {
    Logger::Error("[TutorialController] Set up without a HUD or a tutorial screen");
    return;
  }
  if (PlayerHudSubView* enhancements = playerHud_->EnhancementsMenuButton()) enhancements->SetVisibility(false);
  if (PlayerHudSubView* toasts = playerHud_->ToastManager()) toasts->SetVisibility(false);

  if (!ComponentsContainer<PlayerJetComponent>::List().empty())
    playerJet_ = ComponentsContainer<PlayerJetComponent>::First()->GetComponent<SystemsController>();
  if (!playerJet_) {
    Logger::Error("[TutorialController] The tutorial scene has no player jet");
    return;
  }

  // The order of this list is the order of play, and currentStepIndex_ counts in it. The raw
  // pointers stored here are owned by the shared_ptr members, which must therefore stay in place
  // after Setup.
  tutorialSteps_.clear();
  for (const auto& step : {tutorialStepIdle, tutorialAirplaneControl, tutorialAirplaneTargetApproximation,
                           tutorialTargeting, tutorialMissileLaunch, tutorialAirplaneTargetApproximationSpecialMissile,
                           tutorialTargetingSpecialMissile, tutorialSwitchMissile, tutorialMissileLaunchSpecialMissile,
                           tutorialMachineGunTargets, tutorialAvoidingMissile, tutorialUsingFlare}) {
    if (!step) {
      // The size so far is the index of the missing step: without tutorialTargeting, three steps
      // are already stored and the message names step 3.
      Logger::Error("[TutorialController] Step {0} is missing", tutorialSteps_.size());
      tutorialSteps_.clear();
      return;
    }
    step->Setup(playerHud_, this);
    tutorialSteps_.push_back(step.get());
  }

  // The handlers capture this object, so each token is kept with its drone for OnDestroy to
  // remove.
  for (const auto& drone : targets)
    if (DroneHealthSystem* system = drone.Get())
      droneTokens_.emplace_back(drone, system->OnDroneDestroyed.Add([this] { HandleDroneDestroyed(); }));

  playerHud_->SetOuterArrowConfig(overrideOuterArrowConfig);
  // The jet is made ready before OnMatchStarted is raised, so listeners find it with its team,
  // health and model set.
  InstantiatePlayer();
  OnMatchStarted.Raise();
  playerHud_->SetHudAndSubviewsActive(true);

  checkpointSteps_.clear();
  for (TutorialStep* step : tutorialSteps_)
    if (step->checkpoint) checkpointSteps_.push_back(step);
  tutorialVc_->SetupSteps(static_cast<int>(checkpointSteps_.size()));
  tutorialVc_->SetCurrentStepProgression(0);

  // Entering a state runs its entry handler at once, so the SetState(Popup) that ends Setup
  // already calls PopupEntry. The steps, the HUD and the checkpoint list have to be complete by
  // then.
  machine_ = std::make_unique<TutorialStateMachine>();
  machine_->AddState(TutorialStates::Finish, nullptr, [this] { FinishUpdate(); });
  machine_->AddState(TutorialStates::Popup, [this] { PopupEntry(); }, [this] { PopupUpdate(); });
  machine_->AddState(TutorialStates::Start, [this] { StepStart(); }, [this] { machine_->SetState(TutorialStates::Step); });
  machine_->AddState(TutorialStates::Step, nullptr, [this] { StepUpdate(); });
  machine_->AddState(TutorialStates::Transition,
                     [this] {
                       // The fade may end after this object is destroyed, so the callback holds a
                       // Ref and checks it.
                       Ref<TutorialController> self(this);
                       tutorialVc_->FadeAnimation([self] {
                         if (self) self->machine_->SetState(TutorialStates::Popup);
                       });
                     },
                     nullptr);
  machine_->AddState(TutorialStates::EndTutorial, [this] { EndTutorial(); }, nullptr);
  machine_->AddState(TutorialStates::Idle, nullptr, nullptr);
  machine_->SetState(TutorialStates::Popup);
}

void TutorialController::InstantiatePlayer() {
  // Without a collection, or when the configured prefab is not registered, the scene's jet keeps
  // its model and only the components below are set.
  SystemsController* jet = playerJet_.Get();
  const AircraftPrefabData* aircraft =
      aircraftPrefabsCollection_ ? &aircraftPrefabsCollection_->GetAircraftTypeById(playerJetConfig.aircraftId) : nullptr;
  if (aircraft && Templates::IsRegistered(aircraft->gameplayPrefab)) {
    // The scene's jet comes with a model: the configured one replaces it.
    if (auto* systems = dynamic_cast<JetSystemsController*>(jet))
      if (GameplayAircraftVisualsController* old = systems->GetAircraftVisualsController()) Destroy(old->gameObject());
    jet->Setup(std::make_shared<GameplayJetData>(*aircraft, playerJetConfig.attributes));
  }
  for (const auto& drone : targets)
    if (DroneHealthSystem* system = drone.Get()) {
      system->Setup();
      // Drones start hidden, and nothing in this class brings one out again.
      system->DisableDrone();
    }
  if (TeamComponent* team = OnJet<TeamComponent>(jet)) team->team = Team::Defender;
  if (JetHealthSystem* health = OnJet<JetHealthSystem>(jet)) health->SetEnabled(true);
  playerHealth_ = OnJet<HealthComponent>(jet);
  if (HealthComponent* health = playerHealth_.Get()) {
    health->Initialize(playerJetConfig.attributes.Durability, PlayerLives);
    destroyedToken_ = health->OnDestroyed.Add([this](const DamageSource& source) { HandlePlayerDestroyed(source); });
  }
  if (InputFlushSystem* flush = OnJet<InputFlushSystem>(jet)) flush->SetEnabled(true);
  if (MachineGunSystem* gun = OnJet<MachineGunSystem>(jet)) gun->SetEnabled(false);
}

void TutorialController::Update() {
  // Frames may run before Setup has succeeded, and the machine is null until then.
  if (machine_) machine_->UpdateState();
}

void TutorialController::OnDestroy() {
  // A drone or the player's health may be destroyed before this object. Its Ref is then null and
  // there is nothing left to unsubscribe from.
  for (auto& [drone, token] : droneTokens_)
    if (DroneHealthSystem* system = drone.Get()) system->OnDroneDestroyed.Remove(token);
  droneTokens_.clear();
  if (HealthComponent* health = playerHealth_.Get()) health->OnDestroyed.Remove(destroyedToken_);
}

// --- the states ---------------------------------------------------------

void TutorialController::PopupEntry() {
  TutorialStep* step = CurrentStep();
  if (!step) return;
  if (step->checkpoint) {
    // Progress counts checkpoints, not steps: with checkpoints at steps 0, 3 and 7, entering step
    // 3 reports 1.
    const auto at = std::find(checkpointSteps_.begin(), checkpointSteps_.end(), step);
    tutorialVc_->SetCurrentStepProgression(static_cast<int>(at - checkpointSteps_.begin()));
  }
  // OnPopup runs even for a step that shows no popup. Such a step leaves the jets unpaused, and
  // PopupUpdate moves it on in the next frame.
  step->OnPopup();
  if (!step->showPopup) return;
  SetSystemsPause(true);
  std::vector<std::string> messages;
  // After a failure the reset texts come before the step's own, as in r1, r2, m1, m2, m3.
  if (skipable_) messages = resetPopup.popupStrings;
  messages.insert(messages.end(), step->uiState.popupStrings.begin(), step->uiState.popupStrings.end());
  Ref<TutorialController> self(this);
  // The callback has to come after this method returns: if it ran inside CreatePopup, the fade-out
  // below would hide the HUD of a step already started. The jets stay paused until StepStart
  // resumes them.
  tutorialVc_->CreatePopup(step->uiState.popupTitle, messages, [self] {
    if (!self) return;
    self->playerHud_->FadeHudTo(1.0f);
    self->machine_->SetState(TutorialStates::Start);
  });
  playerHud_->FadeHudTo(0.0f);
  playerHud_->ResetAnalogStick();
}

void TutorialController::PopupUpdate() {
  const TutorialStep* step = CurrentStep();
  // A step with a popup waits here for the popup's close callback instead.
  if (step && !step->showPopup) machine_->SetState(TutorialStates::Start);
}

void TutorialController::StepStart() {
  TutorialStep* step = CurrentStep();
  if (!step) return;
  SetSystemsPause(false);
  tutorialVc_->SetSkipEnabled(skipable_);
  // The attempt opens before OnStart, because a step may ask there for a delayed call that belongs
  // to this attempt.
  step->BeginAttempt();
  step->OnStart();
  tutorialVc_->SetObjectiveText(step->objective);
  // Sent on every start, so a step retried after a failure reports its beginning again.
  AnalyticsService::Events().OfflineOnboardingStepBegin(step->AnalyticsStepName);
  OnStepBegan.Raise(currentStepIndex_, step->AnalyticsStepName);
}

void TutorialController::StepUpdate() {
  TutorialStep* step = CurrentStep();
  if (!step) return;
  step->Update(Time::deltaTime());
  // Finished is tested before the rule check, so a step that does both in one frame counts as
  // finished.
  if (step->IsFinished()) {
    AnalyticsService::Events().OfflineOnboardingStepCompleted(step->AnalyticsStepName);
    step->CleanUp();
    step->EndAttempt();
    // The index moves on here, so FinishUpdate already sees the next step. With twelve steps,
    // index 11 has no successor: it stays at 11 and the tutorial ends.
    if (currentStepIndex_ + 1 < static_cast<int>(tutorialSteps_.size())) {
      ++currentStepIndex_;
      machine_->SetState(TutorialStates::Finish);
    } else {
      machine_->SetState(TutorialStates::EndTutorial);
    }
  } else if (!step->SanityCheck()) {
    step->CleanUp();
    step->EndAttempt();
    ++timesSanityCheckFailed_;
    // The fade asked for here has to call back later, not on the spot: the SetState(Idle) below
    // would otherwise undo the Popup state its callback sets, and the machine would stay idle.
    ResetToLastCheckpoint();
    AnalyticsService::Events().OfflineOnboardingSanityCheckFailed(step->AnalyticsStepName, timesSanityCheckFailed_);
    machine_->SetState(TutorialStates::Idle);
  }
}

void TutorialController::FinishUpdate() {
  // This is the step about to begin, not the one just finished. Reaching a checkpoint withdraws
  // the skip offered after a failure and hides the change behind a fade.
  const TutorialStep* step = CurrentStep();
  if (step && step->checkpoint) {
    skipable_ = false;
    machine_->SetState(TutorialStates::Transition);
  } else {
    machine_->SetState(TutorialStates::Popup);
  }
}

void TutorialController::EndTutorial() {
  skipable_ = false;
  tutorialVc_->SetSkipEnabled(false);
  playerHud_->FadeHudTo(0.0f);
  // The computer pilot takes over before OnMatchEnded is raised, so the jet is already being flown
  // when listeners hear of the end.
  if (JetAISystem* pilot = OnJet<JetAISystem>(playerJet_.Get())) pilot->SetEnabled(true);
  OnMatchEnded.Raise();
}

// --- deaths, resets and skips ---------------------------------------------

void TutorialController::HandlePlayerDestroyed(const DamageSource&) {
  // The jet is killed even in Idle, but a death there is neither counted nor given a reset, since
  // another reset or skip is already pending.
  if (JetHealthSystem* health = OnJet<JetHealthSystem>(playerJet_.Get())) health->Kill();
  if (!machine_ || machine_->CurrentState() == TutorialStates::Idle) return;
  ++timesPlayerDied_;
  AnalyticsService::Events().OfflineOnboardingPlayerDied(StepName(), timesPlayerDied_);
  // What the step delayed dies with this attempt.
  if (TutorialStep* step = CurrentStep()) step->EndAttempt();
  machine_->SetState(TutorialStates::Idle);
  // A reset or skip within the delay raises the generation, and the late callback then does
  // nothing. If the death saw 4 and a skip made it 5, the comparison fails.
  const std::uint64_t generation = resetGeneration_;
  DelayCallback(
      [this, generation] {
        if (generation == resetGeneration_) ResetToLastCheckpoint();
      },
      DeathResetDelay);
}

void TutorialController::HandleDroneDestroyed() { AnalyticsService::Events().OfflineOnboardingDestroyedTarget(StepName()); }

void TutorialController::ResetToLastCheckpoint() {
  // The search includes the current step, so failing on a checkpoint restarts that same step. With
  // checkpoints at 0, 2 and 5, a failure in step 3 goes back to step 2.
  int lastCheckpointIndex = -1;
  for (int i = std::min(currentStepIndex_, static_cast<int>(tutorialSteps_.size()) - 1); i >= 0; --i)
    if (tutorialSteps_[static_cast<std::size_t>(i)]->checkpoint) {
      lastCheckpointIndex = i;
      break;
    }
  if (lastCheckpointIndex < 0) {
    Logger::Get()->Warning("[TutorialController] No checkpoint at or before step {0}: back to the first step",
                    currentStepIndex_);
    lastCheckpointIndex = 0;
  }
  // This makes the next popup open with the reset texts and the next StepStart show the skip
  // button.
  skipable_ = true;
  machine_->SetState(TutorialStates::Idle);
  Ref<TutorialController> self(this);
  tutorialVc_->FadeAnimation([self, lastCheckpointIndex] {
    if (self) self->ResetToTutorialStep(lastCheckpointIndex);
  });
}

void TutorialController::SkipToNextCheckpoint() {
  if (!machine_) return;
  AnalyticsService::Events().OfflineOnboardingDestroyedTarget(StepName());
  const int count = static_cast<int>(tutorialSteps_.size());
  // The step count stands for no checkpoint ahead. With checkpoints at 0 and 10, a skip from step
  // 11 keeps 12 and ends the tutorial after the fade.
  int nextCheckpointIndex = count;
  for (int i = currentStepIndex_ + 1; i < count; ++i)
    if (tutorialSteps_[static_cast<std::size_t>(i)]->checkpoint) {
      nextCheckpointIndex = i;
      break;
    }
  skipable_ = false;
  tutorialVc_->SetSkipEnabled(false);
  // A death's reset still waiting must not pull the player back.
  ++resetGeneration_;
  machine_->SetState(TutorialStates::Idle);
  Ref<TutorialController> self(this);
  tutorialVc_->FadeAnimation([self, nextCheckpointIndex, count] {
    if (!self) return;
    if (nextCheckpointIndex == count)
      self->machine_->SetState(TutorialStates::EndTutorial);
    else
      self->ResetToTutorialStep(nextCheckpointIndex);
  });
}

void TutorialController::ResetToTutorialStep(int target) {
  ++resetGeneration_;
  if (JetHealthSystem* health = OnJet<JetHealthSystem>(playerJet_.Get())) health->Revive();
  playerHud_->SetLeverValue(ResetLeverValue);
  // Drones are hidden before the replay, so whatever the replayed steps do with them afterwards
  // still holds.
  for (const auto& drone : targets)
    if (DroneHealthSystem* system = drone.Get()) system->DisableDrone();
  // Earlier steps are replayed so that the scene is left as if they had been played. For target 3,
  // steps 0, 1 and 2 each run their set-up and clean-up, without Update, popups or analytics. The
  // target's own OnPopup follows from entering Popup.
  for (int i = 0; i < target && i < static_cast<int>(tutorialSteps_.size()); ++i) {
    TutorialStep* step = tutorialSteps_[static_cast<std::size_t>(i)];
    step->OnPopup();
    step->BeginAttempt();
    step->OnStart();
    step->CleanUp();
    step->EndAttempt();
  }
  // The index is set before the state changes, because PopupEntry reads it at once.
  currentStepIndex_ = target;
  machine_->SetState(TutorialStates::Popup);
}

// --- what the steps ask -------------------------------------------------------

void TutorialController::SetSystemsPause(bool isPaused) {
  for (SystemsController* systems : ComponentsContainer<SystemsController>::Iterate()) systems->SetPause(isPaused);
  if (clock) clock->SetPause(isPaused);
}

void TutorialController::DelayCallback(std::function<void()> callback, float delay) {
  // A dropped call is never made later, so a death while the controller is off would get no
  // delayed reset.
  if (!isActiveAndEnabled()) {
    Logger::Error("[TutorialController] A delayed call while the controller is off is dropped");
    return;
  }
  // The lambda captures nothing and takes its values as parameters. Parameters are copied into the
  // coroutine's frame, while captures would die with the temporary lambda before the wait is over.
  StartRoutine([](std::function<void()> call, float seconds) -> Routine {
    co_await WaitForSeconds(seconds);
    if (call) call();
  }(std::move(callback), delay));
}

void TutorialController::TeleportPlayer(Transform* newTransform) {
  SystemsController* jet = playerJet_.Get();
  if (!jet || !newTransform) return;
  jet->transform()->SetPosition(newTransform->position());
  jet->transform()->SetForward(newTransform->forward());
  // Without this the jet would go on from the new place with the speed and direction it had
  // before.
  if (BasicMoveSystem* move = OnJet<BasicMoveSystem>(jet)) move->ResetVelocity();
}

void TutorialController::FadeInOverlay(Transform* objectTransform, Transform* indicatorTransform) {
  if (overlayViewController_) overlayViewController_->FadeIn(objectTransform, indicatorTransform);
}

void TutorialController::FadeOutOverlay() {
  if (!overlayViewController_) return;
  // The bubbles go with the overlay, so a step needs only this one call to clear both.
  overlayViewController_->FadeOut();
  overlayViewController_->HideOnboardingBubbles();
}

void TutorialController::SetOnboardingBubble(bool isLeft, const std::string& titleKey, const std::string& messageKey,
                                             Transform* anchorTransform) {
  if (overlayViewController_) overlayViewController_->ShowOnboardingBubbles(isLeft, titleKey, messageKey, anchorTransform);
}

}  // namespace cv
