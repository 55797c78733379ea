/*
 * Splits each overlay into a view, which holds the node references and whatever tween or listener
 * is running, and a controller, through which the rest of the program drives it. The references
 * are Ref handles filled in by the template builders and may be empty. Setup on the objective,
 * skip and end controllers comes once the view exists and before the calls or clicks that rely on
 * it. The speed warning and the move-up indicator share one fading view and one controller
 * template, which remembers the state last asked for.
 */
#pragma once
// The seven small views the tutorial screen lays over the match HUD: the
// full-screen fade, the spotlight overlay with its two speech bubbles, the
// objective line with the checkpoint progress, the low-throttle warning, the
// skip button, the end screen and the move-up indicator (which the factory
// can build and the tutorial screen does not use). Each is a controller over
// one view made from the template of the view's name.
#include <functional>
#include <string>
#include <vector>

#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

// Named here through Ref members alone, so the forward declaration is enough.
class OnboardingBubble;

// --- fade screen ----------------------------------------------------------------

class FadeScreenView final : public RegularView {
 public:
  static constexpr const char* TemplateName = "FadeScreenView";
  static constexpr float FadeInSeconds = 2.0f;
  // Covering and uncovering take this long each, so a whole transition lasts 0.6 seconds.
  static constexpr float HalfTransitionSeconds = 0.3f;
  Ref<CanvasGroup> canvasGroup;
  // Runs between the two halves, at full cover. The controller's Present sets it.
  std::function<void()> onFadingCompleteCallback;
  // Holds the latest fade, so the next one can stop it and the group's alpha keeps a single
  // writer.
  Tween currentTween;

  void FadeIn();
  void StartFadingAnimation();

 protected:
  // A tween left running would go on writing to a group that is going away.
  void OnDestroy() override { currentTween.Kill(); }
};

class FadeScreenViewController final : public ViewControllerImplementation<FadeScreenView> {
 public:
  using ViewControllerImplementation::ViewControllerImplementation;
  // Read at the moment of full cover, so a value set during the first half of a transition still
  // counts.
  std::function<void()> callback;

  void FadeIn();
  void StartFadingAnimation();
  void SetCallback(std::function<void()> value) { callback = std::move(value); }

 protected:
  void Present() override;
  void Dismiss() override {}
};

// --- spotlight overlay ------------------------------------------------------------

class TutorialOverlayView final : public RegularView {
 public:
  static constexpr const char* TemplateName = "TutorialOverlayView";
  // Less than 1, so the screen behind the spotlight stays visible.
  static constexpr float DimmedAlpha = 0.7f;
  static constexpr float FadeSeconds = 0.3f;
  static constexpr float HighlightScale = 1.2f;
  Ref<CanvasGroup> canvasGroup;
  // The layer above the dimming that a spotlit element is moved into for as long as it is lit.
  Ref<Transform> objectParent;
  Ref<RectTransform> highlightUi;
  Ref<OnboardingBubble> leftOnboardingBubble, rightOnboardingBubble;
  Tween currentTween;

  Transform* CanvasTransform() const { return objectParent.Get(); }

 protected:
  void OnDestroy() override { currentTween.Kill(); }
};

class TutorialOverlayViewController final : public ViewControllerImplementation<TutorialOverlayView> {
 public:
  using ViewControllerImplementation::ViewControllerImplementation;
  // The lifted element and the parent it came from. They are set together and cleared together;
  // while both are empty FadeOut has nothing to put back.
  Ref<Transform> targetParent, target;

  // Lifts `object` above the dimming layer, still usable, and frames the indicator.
  void FadeIn(Transform* object, Transform* indicatorTransform);
  void FadeOut();
  void ShowOnboardingBubbles(bool isLeft, const std::string& titleKey, const std::string& messageKey,
                             Transform* anchorTransform);
  void HideOnboardingBubbles();

 protected:
  void Present() override {}
  void Dismiss() override {}
};

// --- objective line and checkpoint progress ---------------------------------------------

enum class LevelProgressIndicatorState : int { Finished = 0, Current = 1, Next = 2 };

class LevelProgressIndicator final : public Component {
 public:
  Ref<Image> indicatorImage;
  Color currentStateColor{1.0f, 0.82f, 0.2f, 1.0f};
  Color finishedStateColor{0.35f, 0.85f, 0.45f, 1.0f};
  Color nextStateColor{0.45f, 0.5f, 0.6f, 0.8f};
  // The same state the template builder sets, before a first SetCurrentStep.
  LevelProgressIndicatorState state = LevelProgressIndicatorState::Next;

  void SetState(LevelProgressIndicatorState value);
};

class TutorialObjectiveView final : public RegularView {
 public:
  static constexpr const char* TemplateName = "TutorialObjectiveView";
  Ref<RectTransform> objectiveContainer;
  Ref<Text> objectiveLabel;
  Ref<Transform> levelProgressContainer;
  // Has to match the name the marker's template is registered under.
  std::string indicatorTemplate = "LevelProgressIndicator";
  // In step order: entry i belongs to step i. Setup fills it.
  std::vector<Ref<LevelProgressIndicator>> levelProgressIndicators;
};

class TutorialObjectiveViewController final : public ViewControllerImplementation<TutorialObjectiveView> {
 public:
  // Distance between the centres of neighbouring markers. At the template's width of 30 it leaves
  // a gap of 14.
  static constexpr float IndicatorSpacing = 44.0f;
  using ViewControllerImplementation::ViewControllerImplementation;

  void Setup(int numberOfSteps);
  // Counts from zero, like the marker list.
  void SetCurrentStep(int currentStep);
  // Takes a localization key; an empty one hides the line.
  void SetObjectiveText(const std::string& objective);

 protected:
  void Present() override {}
  void Dismiss() override {}
};

// --- low-throttle warning and move-up indicator --------------------------------------------

// Fades its container in and out; asking for the state it is already in
// starts nothing.
class FadingWarningView : public RegularView {
 public:
  static constexpr float FadeSeconds = 0.2f;
  Ref<CanvasGroup> viewContainer;
  Tween currentTween;

  void FadeIn();
  void FadeOut();

 protected:
  void OnDestroy() override { currentTween.Kill(); }
};

class TutorialSpeedWarningView final : public FadingWarningView {
 public:
  static constexpr const char* TemplateName = "TutorialSpeedWarningView";
};

class TutorialMoveUpIndicatorView final : public FadingWarningView {
 public:
  static constexpr const char* TemplateName = "TutorialMoveUpIndicatorView";
  Ref<OnboardingBubble> onboardingBubble;
};

// Remembers the state last asked for, so a caller can report the wanted state as often as it
// likes. The flag starts false, in line with the templates, which build the container hidden.
template <typename V>
class FadingWarningViewController : public ViewControllerImplementation<V> {
 public:
  using ViewControllerImplementation<V>::ViewControllerImplementation;
  bool Showing() const { return showing_; }
  void FadeIn() {
    // Set even when there is no view, so Showing() reports the last request and not what is on
    // screen.
    showing_ = true;
    if (V* view = this->TView()) view->FadeIn();
  }
  void FadeOut() {
    showing_ = false;
    if (V* view = this->TView()) view->FadeOut();
  }
  // Acts on a change alone: Set(true) twice starts one fade. FadeIn and FadeOut have no such test,
  // so calling them directly starts the tween anew.
  void Set(bool enable) {
    if (enable && !showing_) FadeIn();
    else if (!enable && showing_) FadeOut();
  }

 protected:
  void Present() override {}
  void Dismiss() override {}

 private:
  bool showing_ = false;
};

class TutorialSpeedWarningViewController final : public FadingWarningViewController<TutorialSpeedWarningView> {
 public:
  using FadingWarningViewController::FadingWarningViewController;
  void SetWarning(bool enable) { Set(enable); }
};

class TutorialMoveUpIndicatorViewController final : public FadingWarningViewController<TutorialMoveUpIndicatorView> {
 public:
  using FadingWarningViewController::FadingWarningViewController;
  void SetEnable(bool enable) { Set(enable); }
};

// --- skip button ----------------------------------------------------------------

class TutorialSkipButtonView final : public RegularView {
 public:
  static constexpr const char* TemplateName = "TutorialSkipButtonView";
  Ref<Button> skipButton;
  Event<> OnSkipClicked;

  // Attaches to the button once; further calls do nothing while the listener is in place.
  void Listen();
  void SetActive(bool active);

 protected:
  void OnDestroy() override;

 private:
  // 0 stands for no listener, which Listen and OnDestroy both test for.
  EventToken token_ = 0;
};

class TutorialSkipButtonViewController final : public ViewControllerImplementation<TutorialSkipButtonView> {
 public:
  using ViewControllerImplementation::ViewControllerImplementation;
  // The event for the outside to subscribe to. It stays silent until Setup has linked it to the
  // view's event of the same name.
  Event<> OnSkipClicked;

  void Setup();

 protected:
  void Present() override {}
  void Dismiss() override {}
};

// --- end screen ----------------------------------------------------------------

class TutorialEndView final : public RegularView {
 public:
  static constexpr const char* TemplateName = "TutorialEndView";
  // The part that is shown and hidden. Its visibility also decides whether a click counts.
  Ref<GameObject> endViewContainer;
  Ref<Button> continueButton;
  Event<> OnContinueClick;

  void Present();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Holds the listener between OnEnable and OnDisable, and 0 outside that span.
  EventToken token_ = 0;
};

class TutorialEndViewController final : public ViewControllerImplementation<TutorialEndView> {
 public:
  using ViewControllerImplementation::ViewControllerImplementation;

  // Needs the view to exist: the handler is stored in the view's event, not here.
  void Setup(std::function<void()> onContinue);
  void Show();

 protected:
  void Present() override {}
  void Dismiss() override {}
};

// The seven templates and the progress indicator's.
void RegisterTutorialViewTemplates();

}  // namespace cv
