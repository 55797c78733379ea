/*
 * Runs the whole tutorial screen in a loaded scene, with its views, popups and controller, and
 * drives it by lever events, clicks and passing time. The fixture loads the scene and presents the
 * screen in SetUp, so a test begins with the controller found and the first step's popup on its
 * way. Derived fixtures change the scene or leave out view templates to show that the tutorial
 * still moves on. Tests look at the controller's state and step index as well as at the views,
 * since a lost callback shows up as a state that never changes.
 */
#include "firstrun/tutorial/tutorial_view_controller.h"

#include <gtest/gtest.h>

#include "combat/jets/components_container.h"
#include "combat/jets/jet_components.h"
#include "firstrun/onboarding/onboarding_info_view.h"
#include "firstrun/tutorial/testing/tutorial_fixture.h"
#include "platform/testing/ui_driver.h"
#include "shell/text/localization.h"
#include "shell/settings/env_player_prefs.h"

namespace cv {
namespace {

class TutorialScreenTest : public TutorialSceneTest {
 protected:
  // Both hooks are used up here: editScene when the scene is loaded and withoutTemplates when the
  // screen is presented. A failed ASSERT in SetUp makes gtest skip the test body, so the tests can
  // use controller unchecked.
  void SetUp() override {
    TutorialSceneTest::SetUp();
    LoadScene(editScene);
    PresentTutorialScreen(withoutTemplates);
    ASSERT_NE(tutorialScreen->Controller(), nullptr);
    controller = tutorialScreen->Controller();
  }

  // The info popup open now, attached to the objective view.
  OnboardingInfoViewController* OpenPopup() const {
    // The objective view is gone once the match has ended, and then no popup can be found this
    // way.
    TutorialObjectiveViewController* objective = tutorialScreen->Objective();
    if (!objective) return nullptr;
    for (const auto& child : objective->attachedViewControllers())
      if (auto* popup = dynamic_cast<OnboardingInfoViewController*>(child.get()); popup && popup->Presented())
        return popup;
    return nullptr;
  }

  // Pages through the open popup as a player does, once its next button shows.
  void ClosePopup() {
    // The limit of ten pages turns a popup that never closes into a failure instead of an endless
    // loop.
    for (int page = 0; page < 10; ++page) {
      OnboardingInfoViewController* popup = OpenPopup();
      if (!popup) return;
      // Longer than the screen's PopupDelay of 1 s, so the button has time to appear before the
      // click.
      Seconds(1.6);
      // A failed ASSERT leaves only this helper, so callers check the controller's state
      // afterwards.
      ASSERT_TRUE(UiDriver::Click(popup->TView()->nextButton->gameObject()));
      Frames(1);
    }
    FAIL() << "the popup does not close";
  }

  CanvasGroup* WarningContainer() const { return tutorialScreen->SpeedWarning()->TView()->viewContainer.Get(); }

  // Left empty, the scene is loaded unchanged.
  std::function<void(Json&)> editScene;
  std::vector<std::string> withoutTemplates;
};

// A factory that cannot make the info popup: each step starts without one.
class TutorialScreenWithoutPopupTest : public TutorialScreenTest {
 protected:
  // Set in the constructor because the base SetUp already reads it.
  TutorialScreenWithoutPopupTest() { withoutTemplates = {"OnboardingInfoView"}; }
};

// A factory with no fade screen; the second step is a checkpoint, so the
// first one ends in a fade.
class TutorialScreenWithoutFadeTest : public TutorialScreenTest {
 protected:
  TutorialScreenWithoutFadeTest() {
    withoutTemplates = {"FadeScreenView"};
    editScene = [](Json& scene) { scene["steps"][1]["checkpoint"] = true; };
  }
};

TEST_F(TutorialScreenTest, TheScreenStartsOpaqueWithTheSkipButtonHiddenAndTheFirstPopupAboveEverything) {
  CanvasGroup* cover = tutorialScreen->FadeScreen()->TView()->canvasGroup.Get();
  EXPECT_FLOAT_EQ(cover->alpha(), 1.0f);
  EXPECT_FALSE(tutorialScreen->SkipButton()->TView()->gameObject()->activeSelf());
  Seconds(2.1);
  EXPECT_FLOAT_EQ(cover->alpha(), 0.0f) << "clears over 2 s";

  OnboardingInfoViewController* popup = OpenPopup();
  ASSERT_NE(popup, nullptr) << "step 0 opens with its popup";
  EXPECT_EQ(popup->TView()->titleText->text(), "Welcome, pilot") << "the string table's text, not its key";

  // A spotlit element sits on the overlay's canvas; the popup draws above both.
  Transform* button = view->MissileButtonView()->transform();
  // The same button is passed for both arguments of the overlay call.
  controller->FadeInOverlay(button, button);
  TutorialOverlayViewController* overlay = tutorialScreen->Overlay();
  EXPECT_EQ(button->parent(), overlay->TView()->objectParent.Get());
  // The button now draws at the overlay's order, which the checks below place above the screen and
  // under the popup.
  EXPECT_EQ(button->gameObject()->GetComponentInParent<Canvas>()->sortingOrder(), overlay->StackOrder());
  EXPECT_GT(popup->StackOrder(), overlay->StackOrder());
  EXPECT_GT(overlay->StackOrder(), tutorialScreen->StackOrder());
  controller->FadeOutOverlay();
  EXPECT_NE(button->parent(), overlay->TView()->objectParent.Get()) << "put back";
}

TEST_F(TutorialScreenTest, TheSpeedWarningShowsBelowThreeTenthsAndFadesOnce) {
  // Exactly at the threshold, which must not warn.
  view->OnLeverValueChanged.Raise(0.3f);
  EXPECT_FALSE(tutorialScreen->SpeedWarning()->Showing());
  EXPECT_FALSE(WarningContainer()->gameObject()->activeSelf());
  view->OnLeverValueChanged.Raise(0.29f);
  EXPECT_TRUE(tutorialScreen->SpeedWarning()->Showing());
  EXPECT_TRUE(WarningContainer()->gameObject()->activeSelf());
  Frames(2);
  // A second low value while fading in must not start the fade again.
  view->OnLeverValueChanged.Raise(0.1f);
  Frames(2);  // 0.25 s after the first: the one fade of 0.2 s is over
  // A fade begun again at the second low value would not have reached full alpha yet.
  EXPECT_FLOAT_EQ(WarningContainer()->alpha(), 1.0f);
  view->OnLeverValueChanged.Raise(0.3f);
  EXPECT_FALSE(tutorialScreen->SpeedWarning()->Showing());
  // Showing turns false at once, but the container stays active until its fade-out is over, so
  // some frames have to pass.
  Frames(4);
  EXPECT_FALSE(WarningContainer()->gameObject()->activeSelf());
}

TEST_F(TutorialScreenTest, TheSkipButtonShowsWhenEnabledAndSkipsToTheNextCheckpoint) {
  ClosePopup();
  ASSERT_EQ(controller->CurrentState(), TutorialStates::Step);
  tutorialScreen->SetSkipEnabled(true);
  GameObject* skip = tutorialScreen->SkipButton()->TView()->skipButton->gameObject();
  EXPECT_TRUE(UiDriver::IsHittable(skip));
  EXPECT_TRUE(UiDriver::Click(skip));
  // The step is left during the click itself; the next one begins only after the fade.
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Idle);
  EXPECT_FALSE(tutorialScreen->SkipButton()->TView()->gameObject()->activeSelf());
  Seconds(0.4);  // the fade covers the screen, the next checkpoint begins
  // From step 0 the skip lands on step 2, because step 1 is not a checkpoint in the unedited
  // scene.
  EXPECT_EQ(controller->CurrentStepIndex(), 2);
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Popup);
}

TEST_F(TutorialScreenTest, TheEndStoresTheFinishedTutorialBeforeTheEndScreenAndContinueRestarts) {
  // Cleared first, so that a true value below can only come from the end of the match.
  EnvPlayerPrefs::SetFinishedOfflineTutorial(false);
  TutorialObjectiveViewController* objective = tutorialScreen->Objective();
  // A Ref, since the view may be destroyed or merely inactive after detaching, and the check
  // accepts either.
  Ref<GameObject> objectiveView = objective->TView()->gameObject();
  controller->OnMatchEnded.Raise();
  EXPECT_TRUE(EnvPlayerPrefs::FinishedOfflineTutorial());
  EXPECT_FALSE(view->hud->gameObject()->activeSelf());
  EXPECT_EQ(tutorialScreen->Objective(), nullptr);
  Frames(1);
  EXPECT_FALSE(objectiveView && objectiveView->activeInHierarchy()) << "detached";
  GameObject* continueButton = tutorialScreen->EndView()->TView()->continueButton->gameObject();
  EXPECT_TRUE(tutorialScreen->EndView()->TView()->endViewContainer->activeSelf());
  EXPECT_TRUE(UiDriver::Click(continueButton));
  EXPECT_EQ(app.restarts, 1);
}

TEST_F(TutorialScreenTest, AFadeRunsItsCallbackOnceTheScreenIsCovered) {
  // Lets the opening fade finish, so the one under test starts from a clear screen.
  Seconds(2.1);
  CanvasGroup* cover = tutorialScreen->FadeScreen()->TView()->canvasGroup.Get();
  // No real alpha is -1, so a callback that never ran cannot pass for a correct reading.
  float alphaAtCallback = -1.0f;
  int calls = 0;
  tutorialScreen->FadeAnimation([&] { alphaAtCallback = cover->alpha(), ++calls; });
  // The cover is still on its way here. It is complete within the next three frames, and the
  // callback then reads an alpha of 1.
  Frames(2);
  EXPECT_EQ(calls, 0);
  Frames(3);
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(alphaAtCallback, 1.0f);
  // The cover clears again, and clearing must not call the callback a second time.
  Seconds(0.4);
  EXPECT_FLOAT_EQ(cover->alpha(), 0.0f);
  EXPECT_EQ(calls, 1);
}

TEST_F(TutorialScreenWithoutPopupTest, AStepStartsAndRunsWithNoPopupToShow) {
  ASSERT_EQ(tutorialScreen->Controller(), controller);
  // With no popup to close, the step's start is put off to the next frame, so a few frames are
  // enough.
  Frames(3);
  EXPECT_EQ(controller->CurrentStepIndex(), 0);
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Step) << "started, and updated from then on";
  // Step 1 has to start without a popup as well, so the fallback is shown to work more than once.
  Seconds(2.0);  // step 0 ends after its idle time
  EXPECT_EQ(controller->CurrentStepIndex(), 1);
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Step);
}

TEST_F(TutorialScreenWithoutFadeTest, ACheckpointTransitionGoesOnWithNoFadeScreen) {
  ASSERT_EQ(tutorialScreen->FadeScreen(), nullptr);
  ClosePopup();
  ASSERT_EQ(controller->CurrentState(), TutorialStates::Step);
  // Long enough for step 0 to run out its idle time. The move to step 1 would normally wait for
  // the fade's callback, which here comes a frame later without any fade.
  Seconds(2.0);
  EXPECT_EQ(controller->CurrentStepIndex(), 1);
  EXPECT_EQ(controller->CurrentState(), TutorialStates::Popup) << "the next checkpoint's popup opens";
  EXPECT_NE(OpenPopup(), nullptr);
}

}  // namespace
}  // namespace cv
