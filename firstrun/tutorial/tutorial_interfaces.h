#pragma once
// The two seams of the offline tutorial: what its steps ask of the tutorial
// controller, and what the controller asks of the tutorial screen.
#include <functional>
#include <string>
#include <vector>

namespace cv {

class Transform;

// A popup's texts; both are localisation keys.
struct TutorialUiInfo {
  std::string popupTitle;
  std::vector<std::string> popupStrings;
};

class ITutorialController {
 public:
  virtual ~ITutorialController() = default;
  // Every jet and system-driven object of the scene, and the tutorial's clock.
  virtual void SetSystemsPause(bool isPaused) = 0;
  // After `delay` seconds of game time; nothing once the controller is gone.
  virtual void DelayCallback(std::function<void()> callback, float delay) = 0;
  virtual void TeleportPlayer(Transform* newTransform) = 0;
  virtual void FadeInOverlay(Transform* objectTransform, Transform* indicatorTransform) = 0;
  virtual void FadeOutOverlay() = 0;
  virtual void SetOnboardingBubble(bool isLeft, const std::string& titleKey, const std::string& messageKey,
                                   Transform* anchorTransform) = 0;
};

class ITutorialViewController {
 public:
  virtual ~ITutorialViewController() = default;
  virtual void CreatePopup(const std::string& title, const std::vector<std::string>& messages,
                           std::function<void()> onPopupClose) = 0;
  virtual void SetupSteps(int numberOfSteps) = 0;
  virtual void SetCurrentStepProgression(int currentStep) = 0;
  virtual void SetSkipEnabled(bool enabled) = 0;
  // `callback` runs while the fade screen is fully opaque.
  virtual void FadeAnimation(std::function<void()> callback) = 0;
  virtual void SetObjectiveText(const std::string& objectiveText) = 0;
};

}  // namespace cv
