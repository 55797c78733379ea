/*
 * Shows and fades the wait screen, switches between its two panels and counts the elapsed time.
 * The template builder creates the objects and fills the view's references; button clicks are
 * passed on as the view's events, which the controller handles. The view makes no decisions about
 * the search: the controller calls the panel switches, the timer reset and the fades. Panel state
 * and visibility are separate, so a caller that shows the view also has to choose the panel.
 */
#include "hangar/battle/matchmaking_view.h"

#include <cmath>

#include "shell/text/localization.h"
#include "app/ui/templates/fixed_labels.h"
#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/text/format.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

void MatchmakingView::Show() {
  // The estimate is a fixed 10, put into the localized text: a pattern "About {0} s" reads "ABOUT
  // 10 S".
  const FormatArg args[] = {FormatArg(10)};
  if (estimatedTimeText)
    estimatedTimeText->SetText(
        LocalizationService::Localize("estimatedTime", LocalizationPreprocess::AllUpperCase, args));
  gameObject()->SetActive(true);
  if (canvasGroup) DOFade(canvasGroup.Get(), 1.0f, kFadeSeconds);
}

// The object is deactivated and the completion called only after the fade. Without a canvas group
// the sequence holds just the callback, so the completion still comes.
void MatchmakingView::Hide(std::function<void()> onCompletion) {
  Sequence sequence = DOTween::MakeSequence();
  if (canvasGroup) sequence.Append(DOFade(canvasGroup.Get(), 0.0f, kFadeSeconds));
  // The callback holds the game object and not the view, and checks it again, because the screen
  // may be destroyed during the fade.
  Ref<GameObject> self = gameObject();
  sequence.AppendCallback([self, onCompletion = std::move(onCompletion)] {
    if (self) self->SetActive(false);
    if (onCompletion) onCompletion();
  });
}

// Together with SetError this keeps one panel active at a time; neither touches the timer or the
// fade.
void MatchmakingView::SetWaiting() {
  if (waitingView) waitingView->SetActive(true);
  if (errorView) errorView->SetActive(false);
}

void MatchmakingView::SetError() {
  if (waitingView) waitingView->SetActive(false);
  if (errorView) errorView->SetActive(true);
}

// Two digits are a minimum, not a limit: 0.4 gives "00s", 2.5 gives "02s", 3.5 gives "04s" and 125
// gives "125s".
std::string MatchmakingView::FormatTimer(float seconds) {
  // Halves go to the even second, as the engine's rounding does.
  return Format("{0:D2}s", static_cast<int>(std::nearbyint(seconds)));
}

// Listeners live only while the view is enabled. OnDisable removes them by the stored tokens, so
// enabling the view again does not make one click count twice.
void MatchmakingView::OnEnable() {
  RegularView::OnEnable();
  if (cancelButton) cancelToken_ = cancelButton->onClick.AddListener([this] { HandleCancelButton(); });
  if (homeButton) homeToken_ = homeButton->onClick.AddListener([this] { HandleHomeButton(); });
  if (tryAgainButton) tryAgainToken_ = tryAgainButton->onClick.AddListener([this] { HandleTryAgainButton(); });
}

void MatchmakingView::OnDisable() {
  RegularView::OnDisable();
  if (cancelButton) cancelButton->onClick.RemoveListener(cancelToken_);
  if (homeButton) homeButton->onClick.RemoveListener(homeToken_);
  if (tryAgainButton) tryAgainButton->onClick.RemoveListener(tryAgainToken_);
}

// Time is added whichever panel is active, so a new wait starts from zero only if ResetTimer is
// called.
void MatchmakingView::Update() {
  timer += Time::deltaTime();
  if (timerText) timerText->SetText(FormatTimer(timer));
}

void RegisterMatchmakingViewTemplate() {
  RegisterViewTemplate<MatchmakingView>(
      "MatchmakingView",
      [](GameObject& root, MatchmakingView& view) {
        RectTransform* content = ViewTemplate::Stretch("Content", root.transform());
        view.canvasGroup = content->gameObject()->AddComponent<CanvasGroup>();
        // Starts transparent, so the first Show fades in from nothing.
        view.canvasGroup->SetAlpha(0.0f);
        ViewTemplate::AddBackdrop("Backdrop", content->transform());

        RectTransform* waiting = ViewTemplate::Node("Waiting", content->transform(), {0.0f, 0.0f}, {900.0f, 500.0f});
        view.waitingView = waiting->gameObject();
        ViewTemplate::AddText("Title", waiting->transform(), "SEARCHING", {0.0f, 180.0f}, {800.0f, 90.0f});
        view.estimatedTimeText = ViewTemplate::AddText("EstimatedTime", waiting->transform(), "", {0.0f, 80.0f},
                                                       {800.0f, 60.0f});
        view.timerText = ViewTemplate::AddText("Timer", waiting->transform(), "00s", {0.0f, -20.0f}, {400.0f, 90.0f});
        // AddButton hands the label back through this pointer, which the label table below needs;
        // the button itself is made with no text.
        Text* cancelLabel = nullptr;
        view.cancelButton = ViewTemplate::AddButton("CancelButton", waiting->transform(), "", {0.0f, -170.0f},
                                                    {360.0f, 110.0f}, &cancelLabel);

        RectTransform* error = ViewTemplate::Node("Error", content->transform(), {0.0f, 0.0f}, {900.0f, 500.0f});
        view.errorView = error->gameObject();
        ViewTemplate::AddText("Message", error->transform(), "MATCHMAKING FAILED", {0.0f, 120.0f}, {800.0f, 90.0f});
        view.homeButton =
            ViewTemplate::AddButton("HomeButton", error->transform(), "HOME", {-200.0f, -150.0f}, {340.0f, 110.0f});
        Text* tryAgainLabel = nullptr;
        view.tryAgainButton = ViewTemplate::AddButton("TryAgainButton", error->transform(), "", {200.0f, -150.0f},
                                                      {340.0f, 110.0f}, &tryAgainLabel);
        // Cancel and try again take their words from localization keys in upper case, while the
        // title, the failure message and HOME are literal text.
        FixedLabels& labels = root.AddComponent<FixedLabelsOnEnable>()->labels;
        labels.Add(cancelLabel, "cancel", LocalizationPreprocess::AllUpperCase);
        labels.Add(tryAgainLabel, "tryAgain", LocalizationPreprocess::AllUpperCase);
        // The template starts in the waiting state, with the error panel hidden until SetError.
        error->gameObject()->SetActive(false);
      },
      ViewTemplate::RootOptions{.sortingOrder = 0, .fades = false});
}

}  // namespace cv
