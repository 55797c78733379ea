// The whole tutorial scene played through the HUD by the scripted player,
// on a manual clock: popups paged, the stick pushed and steered, the missile,
// switch and flare buttons pressed when spotlit, one death and its skip, and
// the end screen's continue.
#include <gtest/gtest.h>

#include "combat/health/health_component.h"
#include "combat/jets/components_container.h"
#include "combat/jets/jet_components.h"
#include "firstrun/tutorial/testing/tutorial_fixture.h"
#include "firstrun/tutorial/tutorial_pilot.h"
#include "firstrun/tutorial/tutorial_view_controller.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/settings.h"


namespace cv {
namespace {

// Loads the real tutorial scene and screen, then adds a pilot that plays them. `lines` collects
// the step announcements, which the tests compare with the exact order they expect.
class TutorialPlayThroughTest : public TutorialSceneTest {
 protected:
  void SetUp() override {
    TutorialSceneTest::SetUp();
    // Cleared so that finding it true at the end proves that this run set it.
    EnvPlayerPrefs::SetFinishedOfflineTutorial(false);
    LoadScene();
    PresentTutorialScreen();
    controller = tutorialScreen->Controller();
    ASSERT_NE(controller, nullptr);
    GameObject* player = GameObject::Create("TutorialPilot");
    pilot = player->AddComponent<TutorialPilot>();
    // Asks for the screen anew on each call, so the pilot holds no pointer of its own to it.
    pilot->screen = [this] { return tutorialScreen.get(); };
    pilot->print = [this](const std::string& line) { lines.push_back(line); };
  }

  // Frames until the app restarts or `seconds` of game time pass; `each` runs every frame.
  void PlayFor(double seconds, const std::function<void()>& each = {}) {
    // The time is a ceiling and not an expected length: the loop ends as soon as the app restarts.
    // `each` still runs after the frame that caused the restart.
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame) && app.restarts == 0; ++frame) {
      Frames(1);
      if (each) each();
    }
  }

  TutorialPilot* pilot = nullptr;
  std::vector<std::string> lines;
};

TEST_F(TutorialPlayThroughTest, TheScriptedPlayerFliesEveryStepAndContinuesIntoTheOnlineGame) {
  PlayFor(400.0);
  // Checked first, because a stalled run would fail everything below as well; the message names
  // the step it got stuck on.
  ASSERT_EQ(app.restarts, 1) << "last step began: " << (lines.empty() ? "none" : lines.back()) << ", state "
                             << TutorialStateName(controller->CurrentState());
  // Comparing the whole list also catches a step that begins twice or out of order.
  EXPECT_EQ(lines, (std::vector<std::string>{"TUTORIAL step 0 Idle", "TUTORIAL step 1 Stick",
                                             "TUTORIAL step 2 Approach", "TUTORIAL step 3 LockOn",
                                             "TUTORIAL step 4 MissileLaunch", "TUTORIAL step 5 ApproachStrong",
                                             "TUTORIAL step 6 LockOnStrong", "TUTORIAL step 7 SwitchMissile",
                                             "TUTORIAL step 8 MissileLaunchStrong", "TUTORIAL step 9 MachineGun",
                                             "TUTORIAL step 10 DodgeMissile", "TUTORIAL step 11 Flare"}));
  EXPECT_TRUE(EnvPlayerPrefs::FinishedOfflineTutorial());
  EXPECT_FALSE(Settings::InvertYAxis) << "the stick was pushed up";
  EXPECT_EQ(controller->TimesPlayerDied(), 0);
  // Exactly one completion event per step, so both a missing and a repeated report fail.
  for (int i = 0; i < TutorialController::StepCount; ++i)
    EXPECT_EQ(analytics->Named("OfflineOnboardingStepCompleted-" + controller->Steps()[i]->AnalyticsStepName).size(),
              1u)
        << i;
}

TEST_F(TutorialPlayThroughTest, ADeathResetsToTheCheckpointWhereTheOfferedSkipGoesOnToTheNext) {
  bool killed = false, skipShown = false;
  PlayFor(400.0, [&] {
    // Step 3 lies one past the checkpoint, so the reset has to go back a step. Waiting for the
    // Step state puts the death in play rather than under a popup, and `killed` limits it to one.
    if (!killed && controller->CurrentStepIndex() == 3 && controller->CurrentState() == TutorialStates::Step) {
      ComponentsContainer<PlayerJetComponent>::First()->GetComponent<HealthComponent>()->Damage(
          {1, DamageType::Missile}, 100000);
      killed = true;
    }
    // Sampled every frame, because the pilot taps the button during the run and its state at the
    // end would not show that it had been offered.
    if (GameObject* skip = tutorialScreen->SkipButton()->TView()->gameObject(); skip->activeSelf()) skipShown = true;
  });
  ASSERT_EQ(app.restarts, 1) << "last step began: " << (lines.empty() ? "none" : lines.back());
  EXPECT_TRUE(killed);
  EXPECT_TRUE(skipShown);
  EXPECT_EQ(controller->TimesPlayerDied(), 1);
  // The death is reported under the step it happened in, not the checkpoint it leads back to.
  EXPECT_EQ(analytics->Named("OfflineOnboardingPlayerDied-LockOn").size(), 1u);
  // Back to the checkpoint (step 2), whose popup held the reset texts; the skip then went to step 5.
  const std::vector<std::string> expected{"TUTORIAL step 0 Idle",         "TUTORIAL step 1 Stick",
                                          "TUTORIAL step 2 Approach",     "TUTORIAL step 3 LockOn",
                                          "TUTORIAL step 2 Approach",     "TUTORIAL step 5 ApproachStrong",
                                          "TUTORIAL step 6 LockOnStrong", "TUTORIAL step 7 SwitchMissile",
                                          "TUTORIAL step 8 MissileLaunchStrong", "TUTORIAL step 9 MachineGun",
                                          "TUTORIAL step 10 DodgeMissile", "TUTORIAL step 11 Flare"};
  // Step 2 begins twice, while 3 and 4 do not come round again: the skip passes over the rest of
  // that checkpoint's stretch.
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(EnvPlayerPrefs::FinishedOfflineTutorial());
}

}  // namespace
}  // namespace cv
