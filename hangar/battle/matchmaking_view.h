#pragma once
// The wait for an online match: a waiting panel with the elapsed seconds and
// a cancel button, or an error panel with home and try again.
#include <functional>

#include "app/ui/view.h"
#include "platform/core/event.h"
#include "platform/scene/object.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class MatchmakingView : public RegularView {
 public:
  static constexpr float kFadeSeconds = 0.2f;

  Ref<CanvasGroup> canvasGroup;
  Ref<GameObject> waitingView;
  Ref<GameObject> errorView;
  Ref<Text> estimatedTimeText;
  Ref<Text> timerText;
  Ref<Button> cancelButton;
  Ref<Button> homeButton;
  Ref<Button> tryAgainButton;
  // Elapsed waiting time, seconds.
  float timer = 0.0f;

  Event<> OnCancel;
  Event<> OnHome;
  Event<> OnTryAgain;

  void Show();
  void Hide(std::function<void()> onCompletion);
  void SetWaiting();
  void SetError();
  void ResetTimer() { timer = 0.0f; }

  void HandleCancelButton() { OnCancel.Raise(); }
  void HandleHomeButton() { OnHome.Raise(); }
  void HandleTryAgainButton() { OnTryAgain.Raise(); }

  // "{0:D2}s" of the elapsed time to the nearest second.
  static std::string FormatTimer(float seconds);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  EventToken cancelToken_ = 0, homeToken_ = 0, tryAgainToken_ = 0;
};

void RegisterMatchmakingViewTemplate();

}  // namespace cv
