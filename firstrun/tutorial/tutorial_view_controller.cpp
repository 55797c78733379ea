/*
 * Lays the tutorial's views over the match HUD and then serves the scene's tutorial controller,
 * which asks it for popups, fades, progress, objective text and the skip button. InternalSetup
 * makes the views first, because the controller's Setup is handed the overlay, the HUD and this
 * screen. The callbacks passed to CreatePopup and FadeAnimation carry the tutorial forward, so
 * when the popup or the fade screen could not be made they go through RunNextFrame instead of
 * being dropped. Any view may be missing, and the methods that use one check for it.
 */
#include "firstrun/tutorial/tutorial_view_controller.h"

#include "app/factory/app_delegate.h"
#include "app/factory/view_controller_factory.h"
#include "firstrun/onboarding/onboarding_info_view.h"
#include "firstrun/tutorial/tutorial_controller.h"
#include "platform/core/routine.h"
#include "platform/scene/scene.h"
#include "platform/scene/time.h"
#include "services/localization/localization_manager.h"
#include "shell/log/logger.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/text/localization.h"

namespace cv {

namespace {

// Null comes back both when the factory made nothing and when it made another type. Callers test
// for null and go on without that view; the log entry names what is missing.
template <typename T>
std::shared_ptr<T> Made(ViewControllerPtr made, const char* what) {
  auto typed = std::dynamic_pointer_cast<T>(made);
  if (!typed) Logger::Error("[TutorialViewController] The factory made no {0}", what);
  return typed;
}

}  // namespace

TutorialViewController::TutorialViewController(const GameplayView* viewTemplate, ViewControllerFactory& factory,
                                               std::shared_ptr<const IHudConsumables> consumables)
    : GameplayViewController(viewTemplate, factory, std::move(consumables)), appDelegate_(factory.appDelegate()) {}

void TutorialViewController::InternalSetup() {
  ViewControllerFactory& factory = viewControllerFactory;
  fadeScreenViewController_ = Made<FadeScreenViewController>(factory.CreateFadeScreenViewController(), "fade screen");
  if (fadeScreenViewController_) {
    AttachViewController(fadeScreenViewController_);
    fadeScreenViewController_->FadeIn();
  }
  tutorialOverlayViewController_ =
      Made<TutorialOverlayViewController>(factory.CreateTutorialOverlayViewController(), "overlay");
  if (tutorialOverlayViewController_) AttachViewController(tutorialOverlayViewController_);
  tutorialEndViewController_ = Made<TutorialEndViewController>(factory.CreateTutorialEndViewController(), "end view");
  if (tutorialEndViewController_) {
    tutorialEndViewController_->Setup([this] { FinishTutorial(); });
    AttachViewController(tutorialEndViewController_);
  }
  tutorialObjectiveViewController_ =
      Made<TutorialObjectiveViewController>(factory.CreateTutorialObjectiveViewController(), "objective view");
  if (tutorialObjectiveViewController_) AttachViewController(tutorialObjectiveViewController_);
  tutorialSpeedWarningViewController_ =
      Made<TutorialSpeedWarningViewController>(factory.CreateTutorialSpeedWarningViewController(), "speed warning");
  if (tutorialSpeedWarningViewController_) AttachViewController(tutorialSpeedWarningViewController_);
  tutorialSkipButtonViewController_ =
      Made<TutorialSkipButtonViewController>(factory.CreateTutorialSkipButtonViewController(), "skip button");
  if (tutorialSkipButtonViewController_) {
    AttachViewController(tutorialSkipButtonViewController_);
    tutorialSkipButtonViewController_->Setup();
    // The controller is looked up at the click and not captured, since it is found only further
    // down in this method and may be absent.
    tutorialSkipButtonViewController_->OnSkipClicked.Add([this] {
      if (TutorialController* controller = tutorialController_.Get()) controller->SkipToNextCheckpoint();
    });
    // Stays hidden until SetSkipEnabled(true) is called through the interface.
    SetSkipEnabled(false);
  }
  // The comparison is strict: a lever value of 0.3 gives no warning and 0.29 does. SetWarning is
  // called for every change, so it can get the same answer many times in a row.
  if (GameplayView* view = TView())
    leverToken_ = view->OnLeverValueChanged.Add([this](float value) {
      if (tutorialSpeedWarningViewController_) tutorialSpeedWarningViewController_->SetWarning(value < WarningThrottle);
    });

  // The HUD set its labels before the string files of a fresh install were read.
  if (GameplayView* view = TView(); view && StringsPending() && view->isActiveAndEnabled())
    view->StartRoutine([](GameplayView* hud) -> Routine {
      // Counts unscaled time, so that a paused game does not stretch the wait, and gives up after
      // StringsWaitSeconds.
      for (float waited = 0.0f; waited < StringsWaitSeconds && StringsPending(); waited += Time::unscaledDeltaTime())
        co_await NextFrame();
      // Set whether the strings arrived or the wait ran out. Any scheme other than Basic gets the
      // hybrid label.
      if (Text* label = hud->controlsText.Get())
        label->SetText(LocalizationService::Localize(
            hud->controlScheme == ControlScheme::Basic ? "basicControlSystem" : "hybridControlSystem",
            LocalizationPreprocess::AllUpperCase));
    }(view));

  tutorialController_ = FindObjectOfType<TutorialController>();
  TutorialController* controller = tutorialController_.Get();
  if (!controller) {
    Logger::Error("[TutorialViewController] The scene has no tutorial controller");
    return;
  }
  // The overlay and the HUD are passed as plain pointers. The overlay stays owned by this screen
  // and is null if the factory made none.
  controller->Setup(factory.catalogues().aircraft, tutorialOverlayViewController_.get(), TView(), this);
  startedToken_ = controller->OnMatchStarted.Add([] {});
  endedToken_ = controller->OnMatchEnded.Add([this] { HandleMatchEnded(); });
}

void TutorialViewController::HandleMatchEnded() {
  // Stored before the end screen shows: continuing restarts into the online game.
  EnvPlayerPrefs::SetFinishedOfflineTutorial(true);
  if (GameplayView* view = TView()) view->SetHudAndSubviewsActive(false);
  if (tutorialObjectiveViewController_) {
    // Detached while the member still holds it, then released. After that the progress and
    // objective text calls do nothing, and a popup would attach to the screen itself.
    DettachViewController(tutorialObjectiveViewController_.get());
    tutorialObjectiveViewController_.reset();
  }
  if (tutorialEndViewController_) tutorialEndViewController_->Show();
}

void TutorialViewController::FinishTutorial() {
  if (appDelegate_)
    appDelegate_->RestartGame();
  else
    Logger::Error("[TutorialViewController] No app to restart");
}

// The handlers capture this screen as a plain pointer, while the controller and the HUD hold them.
// They are removed before the base class dismisses the screen, or a later event would call into an
// object that may be gone.
void TutorialViewController::Dismiss() {
  if (TutorialController* controller = tutorialController_.Get()) {
    controller->OnMatchStarted.Remove(startedToken_);
    controller->OnMatchEnded.Remove(endedToken_);
  }
  if (GameplayView* view = TView()) view->OnLeverValueChanged.Remove(leverToken_);
  GameplayViewController::Dismiss();
}

// Without a manager the answer is false, as there is nothing to wait for. With one, a missing
// table and an empty table both count as pending, so a table that stays empty costs callers their
// full wait.
bool TutorialViewController::StringsPending() {
  LocalizationManager* manager = LocalizationManager::Instance();
  const LocalizationTable* strings = manager ? manager->GetCurrentLanguageStrings() : nullptr;
  return manager && (!strings || strings->empty());
}

void TutorialViewController::CreatePopup(const std::string& title, const std::vector<std::string>& messages,
                                         std::function<void()> onPopupClose) {
  // A fresh install reaches the first popup before its string files are read:
  // wait for them (a while at most), or the popup would show its keys.
  GameplayView* view = TView();
  if (StringsPending() && view && view->isActiveAndEnabled()) {
    // A weak reference, so the waiting routine does not keep a dismissed screen alive. If the
    // screen is gone when the wait ends, the popup and its callback are dropped.
    std::weak_ptr<ViewController> weak = weak_from_this();
    // All values go in as parameters, because a coroutine keeps copies of its parameters while a
    // lambda's captures would die with the lambda. The strings are taken by value since the
    // caller's references may have ended by the time the routine resumes.
    view->StartRoutine([](std::weak_ptr<ViewController> screen, std::string title, std::vector<std::string> messages,
                          std::function<void()> onClose) -> Routine {
      for (float waited = 0.0f; waited < StringsWaitSeconds && StringsPending(); waited += Time::unscaledDeltaTime())
        co_await NextFrame();
      if (auto alive = std::dynamic_pointer_cast<TutorialViewController>(screen.lock()))
        alive->ShowPopup(title, messages, std::move(onClose));
    }(weak, title, messages, std::move(onPopupClose)));
    return;
  }
  ShowPopup(title, messages, std::move(onPopupClose));
}

// Reached directly from CreatePopup or some frames later from its waiting routine. The objective
// view may have been dropped in between, so it is checked here.
void TutorialViewController::ShowPopup(const std::string& title, const std::vector<std::string>& messages,
                                       std::function<void()> onPopupClose) {
  auto popup = Made<OnboardingInfoViewController>(
      viewControllerFactory.CreateOnboardingInfoViewController(title, messages, PopupDelay), "info popup");
  if (!popup) {
    // Without a popup the step must still start.
    RunNextFrame(std::move(onPopupClose));
    return;
  }
  // An empty callback is allowed and not subscribed, since calling an empty std::function throws.
  if (onPopupClose) popup->OnPopupClosed.Add(std::move(onPopupClose));
  // Above the tutorial's views, the dimming overlay and what it lifts.
  if (tutorialObjectiveViewController_)
    tutorialObjectiveViewController_->AttachViewController(popup);
  else
    AttachViewController(popup);
}

void TutorialViewController::SetupSteps(int numberOfSteps) {
  if (tutorialObjectiveViewController_) tutorialObjectiveViewController_->Setup(numberOfSteps);
}

void TutorialViewController::SetCurrentStepProgression(int currentStep) {
  if (tutorialObjectiveViewController_) tutorialObjectiveViewController_->SetCurrentStep(currentStep);
}

void TutorialViewController::SetSkipEnabled(bool enabled) {
  if (!tutorialSkipButtonViewController_) return;
  if (TutorialSkipButtonView* view = tutorialSkipButtonViewController_->TView()) view->SetActive(enabled);
}

// The callback is handed over before the animation starts, so it is in place when the screen
// becomes covered.
void TutorialViewController::FadeAnimation(std::function<void()> callback) {
  if (!fadeScreenViewController_) {
    RunNextFrame(std::move(callback));
    return;
  }
  fadeScreenViewController_->SetCallback(std::move(callback));
  fadeScreenViewController_->StartFadingAnimation();
}

void TutorialViewController::RunNextFrame(std::function<void()> callback) {
  if (!callback) return;
  // Called from inside a state's enter action, which stores its own state
  // after it returns: run at once, the callback's state change would be lost.
  Component* host = nullptr;
  // A host must be active to run the routine. The HUD comes first, and the tutorial controller
  // stands in when the HUD is missing or inactive.
  if (GameplayView* view = TView(); view && view->isActiveAndEnabled())
    host = view;
  else if (TutorialController* controller = tutorialController_.Get(); controller && controller->isActiveAndEnabled())
    host = controller;
  // With no host the callback is dropped and the tutorial stays where it is; the log entry is the
  // only sign.
  if (!host) {
    Logger::Error("[TutorialViewController] Nothing active to run the tutorial's next step on");
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The screen is checked again after the frame, because it may have been dismissed meanwhile and
  // the callback may rely on it.
  host->StartRoutine([](std::weak_ptr<ViewController> screen, std::function<void()> then) -> Routine {
    co_await NextFrame();
    if (screen.lock()) then();
  }(weak, std::move(callback)));
}

void TutorialViewController::SetObjectiveText(const std::string& objectiveText) {
  if (tutorialObjectiveViewController_) tutorialObjectiveViewController_->SetObjectiveText(objectiveText);
}

}  // namespace cv
