/*
 * Drives the tutorial controller with steps whose outcome the test sets by hand, and checks the
 * order of calls, the popups, fades, resets and analytics. UseScriptedSteps has to come before
 * SetUpWithHud, because the controller collects its steps during Setup. Time passes only through
 * Frames and Seconds, and a fade or popup ends only when the test ends it. A step without a popup
 * needs three frames to reach its first Update, one more to finish and another to leave Finish,
 * which explains the frame counts in the loops.
 */
#include "firstrun/tutorial/tutorial_controller.h"

#include <gtest/gtest.h>

#include "combat/health/drone_systems.h"
#include "combat/health/health_component.h"
#include "combat/jets/components_container.h"
#include "combat/jets/jet_components.h"
#include "combat/jets/jet_system.h"
#include "firstrun/tutorial/testing/tutorial_fixture.h"
#include "match/net/clock.h"

namespace cv {
namespace {

// A step whose tests the test decides; it logs every call the controller makes.
class ScriptedStep final : public TutorialStep {
 public:
  ScriptedStep(int index, std::vector<std::string>* log) : index_(index), log_(log) {}

  // Nothing clears this flag by itself, so a step entered again after a reset finishes at its
  // first Update unless the test lowers it.
  bool finished = false;
  bool sane = true;
  // Set on OnStart: the step then asks for a delayed finish.
  float finishAfter = -1.0f;

  void OnPopup() override { Log("OnPopup"); }
  void OnStart() override {
    Log("OnStart");
    // The call belongs to the current attempt and is dropped when that attempt ends.
    if (finishAfter >= 0.0f) DelayForThisAttempt([this] { finished = true; }, finishAfter);
  }
  void Update(float) override { Log("Update"); }
  void CleanUp() override { Log("CleanUp"); }
  bool IsFinished() override { return finished; }
  bool SanityCheck() override { return sane; }

 private:
  // Entries read as index and call, such as 3:OnPopup, and all steps share one log, so the order
  // between steps can be checked too.
  void Log(const char* what) { log_->push_back(std::to_string(index_) + ":" + what); }
  int index_;
  std::vector<std::string>* log_;
};

class TutorialControllerTest : public TutorialSceneTest {
 protected:
  // Twelve scripted steps; checkpoints at the given indexes, no popups
  // unless `popups`.
  void UseScriptedSteps(std::vector<int> checkpoints, bool popups = false) {
    LoadScene();
    // The slots follow the order in which the controller's Setup lists its steps. Otherwise the
    // index in the log would not match CurrentStepIndex.
    std::shared_ptr<TutorialStep>* slots[] = {&controller->tutorialStepIdle,
                                              &controller->tutorialAirplaneControl,
                                              &controller->tutorialAirplaneTargetApproximation,
                                              &controller->tutorialTargeting,
                                              &controller->tutorialMissileLaunch,
                                              &controller->tutorialAirplaneTargetApproximationSpecialMissile,
                                              &controller->tutorialTargetingSpecialMissile,
                                              &controller->tutorialSwitchMissile,
                                              &controller->tutorialMissileLaunchSpecialMissile,
                                              &controller->tutorialMachineGunTargets,
                                              &controller->tutorialAvoidingMissile,
                                              &controller->tutorialUsingFlare};
    for (int i = 0; i < TutorialController::StepCount; ++i) {
      auto step = std::make_shared<ScriptedStep>(i, &log);
      step->AnalyticsStepName = "S" + std::to_string(i);
      step->showPopup = popups;
      step->uiState.popupTitle = "title" + std::to_string(i);
      step->uiState.popupStrings = {"m1", "m2", "m3"};
      step->checkpoint = std::find(checkpoints.begin(), checkpoints.end(), i) != checkpoints.end();
      // The controller's slots own the steps, so these raw pointers are good only while the
      // scene's controller exists.
      steps.push_back(step.get());
      *slots[i] = step;
    }
    controller->resetPopup = {"resetTitle", {"r1", "r2"}};
  }

  // Finishes the current step and runs frames until the next one runs.
  void FinishCurrent() {
    // The step has to be in its Step state already. The single frame leaves the machine in Finish,
    // or in EndTutorial after the last step, so callers run another frame to go on.
    steps[static_cast<std::size_t>(controller->CurrentStepIndex())]->finished = true;
    Frames(1);
  }

  HealthComponent* PlayerHealth() {
    return ComponentsContainer<PlayerJetComponent>::First()->GetComponent<HealthComponent>();
  }

  std::vector<std::string> log;
  std::vector<ScriptedStep*> steps;
};

TEST_F(TutorialControllerTest, AStepWithoutPopupPassesPopupStartAndStepOnThreeFrames) {
  UseScriptedSteps({0});
  SetUpWithHud();
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Popup);
  // Setup enters Popup on the spot, so OnPopup is logged before any frame has run.
  EXPECT_EQ(log, (std::vector<std::string>{"0:OnPopup"}));
  EXPECT_TRUE(screen.popups.empty());
  Frames(1);
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Start);
  // PopupUpdate changes the state within this frame, and entering Start calls OnStart at once.
  EXPECT_EQ(log.back(), "0:OnStart");
  Frames(1);
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Step);
  EXPECT_EQ(log.back(), "0:OnStart") << "the step runs from the next frame";
  Frames(1);
  EXPECT_EQ(log.back(), "0:Update");
  EXPECT_EQ(screen.objectives.size(), 1u);
  EXPECT_EQ(analytics->Named("OfflineOnboardingStepBegin-S0").size(), 1u);
}

TEST_F(TutorialControllerTest, APopupPausesUntilClosedAndResetTextsComeFirstWhileSkipable) {
  UseScriptedSteps({0, 2}, true);
  SetUpWithHud();
  ASSERT_EQ(screen.popups.size(), 1u);
  EXPECT_EQ(screen.popups[0].title, "title0");
  EXPECT_EQ(screen.popups[0].messages, (std::vector<std::string>{"m1", "m2", "m3"}));
  EXPECT_TRUE(controller->clock->IsPaused());
  // However many frames pass, a step that shows a popup leaves this state only through the popup's
  // callback.
  Frames(3);
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Popup) << "waits for the popup";
  screen.ClosePopup();
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Start);
  EXPECT_FALSE(controller->clock->IsPaused());

  // A broken rule resets to the checkpoint: its popup now opens with the reset texts.
  Frames(2);
  // The two frames before this enter Step and run its first Update, so the rule is broken in a
  // step that is already running.
  steps[0]->sane = false;
  Frames(1);
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Idle);
  EXPECT_TRUE(controller->Skipable());
  screen.CompleteFade();
  ASSERT_EQ(screen.popups.size(), 2u);
  EXPECT_EQ(screen.popups[1].title, "title0");
  EXPECT_EQ(screen.popups[1].messages, (std::vector<std::string>{"r1", "r2", "m1", "m2", "m3"}));
  // Without this the retried step would fail again at its first Update.
  steps[0]->sane = true;
  screen.ClosePopup();
  // Closing the popup enters Start, and that is where the screen is told whether skipping is
  // allowed.
  EXPECT_TRUE(screen.skipEnabled) << "the skip button shows after a failure";
  EXPECT_EQ(analytics->Named("OfflineOnboardingSanityCheckFailed-S0").size(), 1u);
}

TEST_F(TutorialControllerTest, FinishedAndFailingInOneFrameCountsAsFinished) {
  UseScriptedSteps({0, 3});
  SetUpWithHud();
  Frames(3);
  // Both flags are raised before the same frame, so one StepUpdate sees them together and has to
  // choose.
  steps[0]->finished = true;
  steps[0]->sane = false;
  Frames(1);
  EXPECT_EQ(controller->CurrentStepIndex(), 1);
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Finish);
  EXPECT_EQ(controller->TimesSanityCheckFailed(), 0);
  EXPECT_FALSE(controller->Skipable());
  EXPECT_EQ(analytics->Named("OfflineOnboardingStepCompleted-S0").size(), 1u);
}

TEST_F(TutorialControllerTest, AFinishedStepBeforeACheckpointFadesAndTheProgressCountsCheckpoints) {
  UseScriptedSteps({0, 3, 7});
  SetUpWithHud();
  EXPECT_EQ(screen.steps, 3);
  // These two rounds finish steps 0 and 1, whose successors are not checkpoints, so no fade is
  // needed.
  for (int i = 0; i < 2; ++i) {
    Frames(3);
    FinishCurrent();
    Frames(1);  // Finish: no checkpoint next, straight to its popup
  }
  Frames(3);
  // This finishes step 2, and its successor, step 3, is a checkpoint, so leaving Finish starts the
  // fade.
  FinishCurrent();
  Frames(1);
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Transition);
  EXPECT_EQ(controller->CurrentStepIndex(), 3);
  screen.CompleteFade();
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Popup);
  // Step 3 is the second checkpoint: progress 1, not its index.
  EXPECT_EQ(screen.progression.back(), 1);
}

TEST_F(TutorialControllerTest, GoingToAStepReplaysTheEarlierStepsAndReportsNothingForThem) {
  UseScriptedSteps({0, 3});
  SetUpWithHud();
  // Through steps 0 to 3, then a broken rule in step 4.
  for (int i = 0; i < 4; ++i) {
    Frames(3);
    FinishCurrent();
    Frames(1);
    // Only the round that finishes step 2 ends in a fade, since step 3 is the one checkpoint
    // ahead.
    if (controller->CurrentState() == TutorialStates::Transition) screen.CompleteFade();
  }
  Frames(3);
  ASSERT_EQ(controller->CurrentStepIndex(), 4);
  steps[4]->sane = false;
  // Counted before the failing frame, so the failure's own event is the one extra record expected
  // at the end.
  const std::size_t eventsBefore = analytics->Records().size();
  Frames(1);
  // Cleared after the failing frame, so the log holds just what the reset calls. Step 3 appears
  // only with OnPopup, because its OnStart waits for the next frame.
  log.clear();
  screen.CompleteFade();
  EXPECT_EQ(log, (std::vector<std::string>{"0:OnPopup", "0:OnStart", "0:CleanUp", "1:OnPopup", "1:OnStart",
                                           "1:CleanUp", "2:OnPopup", "2:OnStart", "2:CleanUp", "3:OnPopup"}));
  EXPECT_EQ(controller->CurrentStepIndex(), 3);
  // Only the failure itself is reported.
  ASSERT_EQ(analytics->Records().size(), eventsBefore + 1);
}

TEST_F(TutorialControllerTest, SkippingFromTheLastCheckpointSegmentEndsTheTutorialAfterTheFade) {
  UseScriptedSteps({0, 10});
  SetUpWithHud();
  int ended = 0;
  controller->OnMatchEnded.Add([&] { ++ended; });
  // Eleven rounds finish steps 0 to 10 and leave step 11, the last one, running. The fade comes
  // after step 9, before checkpoint 10.
  for (int i = 0; i < 11; ++i) {
    Frames(3);
    FinishCurrent();
    Frames(1);
    if (controller->CurrentState() == TutorialStates::Transition) screen.CompleteFade();
  }
  Frames(3);
  ASSERT_EQ(controller->CurrentStepIndex(), 11);
  // No checkpoint lies after step 11, so the skip leads to the end and not to another step.
  controller->SkipToNextCheckpoint();
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Idle);
  EXPECT_EQ(ended, 0) << "only once the screen is covered";
  screen.CompleteFade();
  EXPECT_EQ(controller->CurrentState(), TutorialStates::EndTutorial);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(screen.skipEnabled);
}

TEST_F(TutorialControllerTest, ADeathResetsToTheCheckpointTwoSecondsLaterAndASkipDropsThatReset) {
  UseScriptedSteps({0, 2, 5});
  SetUpWithHud();
  // Three rounds finish steps 0 to 2, with a fade before checkpoint 2, and leave step 3 running.
  for (int i = 0; i < 3; ++i) {
    Frames(3);
    FinishCurrent();
    Frames(1);
    if (controller->CurrentState() == TutorialStates::Transition) screen.CompleteFade();
  }
  Frames(3);
  ASSERT_EQ(controller->CurrentStepIndex(), 3);

  // First death: back to checkpoint 2 after 2 s and a fade.
  PlayerHealth()->Damage({1, DamageType::Missile}, 10000);
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Idle);
  EXPECT_EQ(controller->TimesPlayerDied(), 1);
  // The reset is due 2 s after the death. Here 24 frames make 1.5 s, which is too early, and the
  // 12 frames below bring it to 2.25 s.
  Seconds(1.5);
  EXPECT_FALSE(screen.fade);
  Seconds(0.75);
  ASSERT_TRUE(screen.fade);
  screen.CompleteFade();
  EXPECT_EQ(controller->CurrentStepIndex(), 2);
  EXPECT_FALSE(PlayerHealth()->IsDestroyed()) << "revived";

  // Second death, then a skip before its reset: the skip wins.
  Frames(3);
  // Step 2 was still marked finished, so the three frames since the fade have already moved the
  // index back to 3. The next checkpoint for the skip is therefore 5.
  PlayerHealth()->Damage({1, DamageType::Missile}, 10000);
  controller->SkipToNextCheckpoint();
  screen.CompleteFade();
  EXPECT_EQ(controller->CurrentStepIndex(), 5);
  // Long enough for the second death's 2 s delay to run out after the skip, so a reset still alive
  // would show up as a new fade.
  Seconds(3);
  EXPECT_FALSE(screen.fade) << "the death's reset was dropped";
  EXPECT_EQ(controller->CurrentStepIndex(), 5);
  EXPECT_EQ(controller->TimesPlayerDied(), 2);
}

TEST_F(TutorialControllerTest, ADelayedFinishOfAnEndedAttemptDoesNothing) {
  UseScriptedSteps({0});
  SetUpWithHud();
  steps[0]->finishAfter = 2.0f;
  Frames(3);
  // The attempt fails before its finish arrives; the retry must not inherit it.
  steps[0]->sane = false;
  // The delayed finish was asked for in OnStart, two frames earlier, so most of its 2 s are still
  // to come when this attempt ends.
  Frames(1);
  steps[0]->sane = true;
  // The retry asks for no delay of its own, so a finish seen below could only come from the first
  // attempt.
  steps[0]->finishAfter = -1.0f;
  screen.CompleteFade();
  Frames(2);
  Seconds(3);
  EXPECT_FALSE(steps[0]->finished);
  EXPECT_EQ(controller->CurrentStepIndex(), 0);
}

TEST_F(TutorialControllerTest, AResetWithNoCheckpointBeforeGoesToTheFirstStepAndSaysSo) {
  UseScriptedSteps({5});
  SetUpWithHud();
  Frames(3);
  FinishCurrent();
  // One frame leaves Finish for step 1's popup state, and three more bring that step to its first
  // Update.
  Frames(4);
  ASSERT_EQ(controller->CurrentStepIndex(), 1);
  // The only checkpoint, step 5, lies ahead, so the search back from step 1 finds none and falls
  // back to step 0.
  steps[1]->sane = false;
  Frames(1);
  screen.CompleteFade();
  EXPECT_EQ(controller->CurrentStepIndex(), 0);
  EXPECT_TRUE(console->Contains("No checkpoint at or before step 1"));
}

TEST_F(TutorialControllerTest, SetUpBuildsThePlayerAndHidesTheDronesAndPausingReachesEveryJetAndTheClock) {
  UseScriptedSteps({0});
  SetUpWithHud();
  PlayerJetComponent* own = ComponentsContainer<PlayerJetComponent>::First();
  EXPECT_EQ(own->GetComponent<TeamComponent>()->team, Team::Defender);
  EXPECT_EQ(PlayerHealth()->Lives(), TutorialController::PlayerLives);
  // Setup disables the drones as it prepares the player, before the first step is entered.
  for (const auto& drone : controller->targets) EXPECT_FALSE(drone->gameObject()->activeSelf());
  controller->SetSystemsPause(true);
  // The pause has to reach each jet in the container, not just the player's, and the clock along
  // with them.
  for (SystemsController* systems : ComponentsContainer<SystemsController>::List()) EXPECT_TRUE(systems->isPaused);
  EXPECT_TRUE(controller->clock->IsPaused());
  controller->SetSystemsPause(false);
  EXPECT_FALSE(controller->clock->IsPaused());
}

}  // namespace
}  // namespace cv
