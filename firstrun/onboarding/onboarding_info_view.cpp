/*
 * Pages a popup through a list of messages. The controller shows the first one while it is
 * constructed; after that a tap on the button or the backdrop runs the view's OnNext, which raises
 * OnNextClicked, and the controller either shows the next message or announces the closing and
 * dismisses itself. The view's sequence drives the fade of the next button and also decides
 * whether a tap counts. The registration at the end builds the objects and fills the references,
 * which the view's methods test before use.
 */
#include "firstrun/onboarding/onboarding_info_view.h"

#include <utility>

#include "shell/text/localization.h"
#include "app/ui/templates/view_template.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

void OnboardingInfoView::ShowOnboardingMessage(const std::string& title, const std::string& message,
                                               float nextDelay) {
  if (titleText) titleText->SetText(LocalizationService::Localize(title));
  if (messageText) messageText->SetText(LocalizationService::Localize(message));
  if (nextLabel) nextLabel->SetText(LocalizationService::Localize("next", LocalizationPreprocess::AllUpperCase));
  if (!nextButtonCanvas) return;
  // With a delay of 1 second and the fade of 0.5 seconds, the button is fully visible after 1.5
  // seconds.
  if (nextDelay > 0.0f) {
    nextButtonCanvas->SetAlpha(0.0f);
    // A fade left from the previous message would go on changing the alpha that was just set to 0.
    if (sequence.IsActive()) sequence.Kill();
    sequence = DOTween::MakeSequence();
    sequence.AppendInterval(nextDelay).Append(DOFade(nextButtonCanvas.Get(), 1.0f, kFadeSeconds));
    sequence.Play();
  } else {
    nextButtonCanvas->SetAlpha(1.0f);
  }
}

void OnboardingInfoView::OnEnable() {
  RegularView::OnEnable();
  if (nextButton) nextToken_ = nextButton->onClick.AddListener([this] { OnNext(); });
  if (backdrop) backdropToken_ = backdrop->onClick.AddListener([this] { OnNext(); });
}

void OnboardingInfoView::OnDisable() {
  if (nextButton) nextButton->onClick.RemoveListener(nextToken_);
  if (backdrop) backdrop->onClick.RemoveListener(backdropToken_);
  RegularView::OnDisable();
}

void OnboardingInfoView::OnDestroy() {
  // The fade works on the canvas of this view and must not outlive it.
  if (sequence.IsActive()) sequence.Kill();
}

void OnboardingInfoView::OnNext() {
  // The sequence plays through both the interval and the fade, so this one test covers the whole
  // wait. The backdrop needs it too, as it is tappable even while the button is invisible.
  if (sequence.IsPlaying()) return;
  OnNextClicked.Raise();
}

OnboardingInfoViewController::OnboardingInfoViewController(const OnboardingInfoView* viewTemplate,
                                                           std::string onboardingTitle,
                                                           std::vector<std::string> onboardingMessages, float delay)
    : ViewControllerImplementation(viewTemplate),
      onboardingTitle_(std::move(onboardingTitle)),
      onboardingMessages_(std::move(onboardingMessages)),
      delay_(delay) {
  // Fills the texts before the popup is presented; the tap handler is attached only in Present.
  ShowCurrent();
}

void OnboardingInfoViewController::ShowCurrent() {
  OnboardingInfoView* view = TView();
  if (!view) return;
  // An empty list gives an empty message instead of an access out of range.
  const std::string message =
      currentIndex_ < static_cast<int>(onboardingMessages_.size()) ? onboardingMessages_[currentIndex_] : "";
  view->ShowOnboardingMessage(onboardingTitle_, message, delay_);
}

void OnboardingInfoViewController::Present() {
  if (OnboardingInfoView* view = TView()) nextToken_ = view->OnNextClicked.Add([this] { OnNext(); });
}

void OnboardingInfoViewController::Dismiss() {
  if (OnboardingInfoView* view = TView()) view->OnNextClicked.Remove(nextToken_);
}

void OnboardingInfoViewController::OnNext() {
  // The size is cast to int before 1 is subtracted: for an empty list this compares 0 with -1, and
  // the first tap closes the popup. Unsigned arithmetic would wrap around. With two messages,
  // index 0 moves on to 1, and the next tap closes.
  if (currentIndex_ < static_cast<int>(onboardingMessages_.size()) - 1) {
    ++currentIndex_;
    ShowCurrent();
    return;
  }
  // Raised before the dismissal, so listeners run before the popup starts to go.
  OnPopupClosed.Raise();
  SelfDismiss();
}

void RegisterOnboardingInfoViewTemplate() {
  RegisterViewTemplate<OnboardingInfoView>(
      OnboardingInfoView::TemplateName, [](GameObject& root, OnboardingInfoView& view) {
        Transform* t = root.transform();
        view.backdrop = ViewTemplate::AddBackdrop("Backdrop", t);
        RectTransform* card = ViewTemplate::Node("Card", t, {0, 0}, {760, 420});
        card->gameObject()->AddComponent<Image>()->SetColor(Color(0.08f, 0.12f, 0.2f, 0.95f));
        Transform* c = card->transform();
        view.titleText = ViewTemplate::AddText("Title", c, "", {0, 150}, {700, 70});
        view.messageText = ViewTemplate::AddText("Message", c, "", {0, 20}, {700, 180});
        RectTransform* group = ViewTemplate::Node("NextButtonGroup", c, {0, -150}, {300, 90});
        view.nextButtonCanvas = group->gameObject()->AddComponent<CanvasGroup>();
        // AddButton hands the label back through a plain pointer, which is then stored in the
        // view's reference.
        Text* label = nullptr;
        view.nextButton = ViewTemplate::AddButton("NextButton", group->transform(), "", {0, 0}, {300, 90}, &label);
        view.nextLabel = label;
      });
}

}  // namespace cv
