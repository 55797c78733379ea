#pragma once
// The tutorial's gameplay screen: the match HUD ("GameplayView") with the
// tutorial's seven small views on top. Instead of a match controller it sets
// up the scene's TutorialController, and at the end records the finished
// tutorial and restarts the app into the online game on continue.
#include <memory>

#include "firstrun/tutorial/tutorial_controller.h"
#include "firstrun/tutorial/tutorial_interfaces.h"
#include "firstrun/tutorial/tutorial_views.h"
#include "hud/screens/gameplay_view_controller.h"

namespace cv {

class IAppDelegate;


class TutorialViewController final : public GameplayViewController, public ITutorialViewController {
 public:
  static constexpr float WarningThrottle = 0.3f;
  static constexpr float PopupDelay = 1.0f;
  static constexpr float StringsWaitSeconds = 5.0f;

  TutorialViewController(const GameplayView* viewTemplate, ViewControllerFactory& factory,
                         std::shared_ptr<const IHudConsumables> consumables);

  // ITutorialViewController.
  void CreatePopup(const std::string& title, const std::vector<std::string>& messages,
                   std::function<void()> onPopupClose) override;
  void SetupSteps(int numberOfSteps) override;
  void SetCurrentStepProgression(int currentStep) override;
  void SetSkipEnabled(bool enabled) override;
  void FadeAnimation(std::function<void()> callback) override;
  void SetObjectiveText(const std::string& objectiveText) override;

  TutorialController* Controller() const { return tutorialController_.Get(); }
  FadeScreenViewController* FadeScreen() const { return fadeScreenViewController_.get(); }
  TutorialOverlayViewController* Overlay() const { return tutorialOverlayViewController_.get(); }
  TutorialEndViewController* EndView() const { return tutorialEndViewController_.get(); }
  TutorialObjectiveViewController* Objective() const { return tutorialObjectiveViewController_.get(); }
  TutorialSpeedWarningViewController* SpeedWarning() const { return tutorialSpeedWarningViewController_.get(); }
  TutorialSkipButtonViewController* SkipButton() const { return tutorialSkipButtonViewController_.get(); }

 protected:
  void InternalSetup() override;
  // Deaths are the tutorial controller's.
  void HandlePlayerStartRespawn(const DamageSource&) override {}
  void HandlePlayerRespawned() override {}
  void Dismiss() override;

 private:
  void HandleMatchEnded();
  void ShowPopup(const std::string& title, const std::vector<std::string>& messages, std::function<void()> onPopupClose);
  // Runs `callback` on the next frame, hosted by the HUD or the tutorial controller.
  void RunNextFrame(std::function<void()> callback);
  // A localisation manager whose string files are still being read.
  static bool StringsPending();
  void FinishTutorial();

  IAppDelegate* appDelegate_ = nullptr;
  Ref<TutorialController> tutorialController_;
  std::shared_ptr<FadeScreenViewController> fadeScreenViewController_;
  std::shared_ptr<TutorialOverlayViewController> tutorialOverlayViewController_;
  std::shared_ptr<TutorialEndViewController> tutorialEndViewController_;
  std::shared_ptr<TutorialObjectiveViewController> tutorialObjectiveViewController_;
  std::shared_ptr<TutorialSpeedWarningViewController> tutorialSpeedWarningViewController_;
  std::shared_ptr<TutorialSkipButtonViewController> tutorialSkipButtonViewController_;
  EventToken leverToken_ = 0, startedToken_ = 0, endedToken_ = 0;
};

}  // namespace cv
