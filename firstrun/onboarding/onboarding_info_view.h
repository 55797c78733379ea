#pragma once
// The onboarding info popup: a card with a title and one message at a time,
// paged by the next button (or the backdrop behind the card), which fades in
// after a delay. Taps during the delay and the fade do nothing.
#include <string>
#include <vector>

#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/core/event.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class OnboardingInfoView final : public RegularView {
 public:
  static constexpr const char* TemplateName = "OnboardingInfoView";
  static constexpr float kFadeSeconds = 0.5f;

  Ref<Text> titleText;
  Ref<Text> messageText;
  Ref<CanvasGroup> nextButtonCanvas;
  Ref<Button> nextButton;
  Ref<Text> nextLabel;
  Ref<Button> backdrop;
  Sequence sequence;

  Event<> OnNextClicked;

  // The texts go through the localisation: an already localised text is no
  // key and shows unchanged.
  void ShowOnboardingMessage(const std::string& title, const std::string& message, float nextDelay);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnNext();
  EventToken nextToken_ = 0;
  EventToken backdropToken_ = 0;
};

class OnboardingInfoViewController final : public ViewControllerImplementation<OnboardingInfoView> {
 public:
  OnboardingInfoViewController(const OnboardingInfoView* viewTemplate, std::string onboardingTitle,
                               std::vector<std::string> onboardingMessages, float delay);

  Event<> OnPopupClosed;

  int CurrentIndex() const { return currentIndex_; }

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void OnNext();
  void ShowCurrent();

  std::string onboardingTitle_;
  std::vector<std::string> onboardingMessages_;
  float delay_ = 0.0f;
  int currentIndex_ = 0;
  EventToken nextToken_ = 0;
};

void RegisterOnboardingInfoViewTemplate();

}  // namespace cv
