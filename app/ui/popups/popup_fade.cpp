/*
 * Fades a popup in, or fades it out, hides it and then reports completion, replacing the tween
 * held in the caller's handle.
 */
#include "app/ui/popups/popup_fade.h"

#include "platform/scene/game_object.h"
#include "platform/tween/tween_shortcuts.h"
#include "platform/ui/canvas.h"

namespace cv {

Tween PopupFadeIn(CanvasGroup* group) {
  if (!group) return {};
  group->SetAlpha(0.0f);
  return DOFade(group, 1.0f, kPopupFadeSeconds);
}

Tween PopupFadeOutAndHide(GameObject* view, CanvasGroup* group, Tween& running, std::function<void()> onCompletion) {
  // Two fades on one opacity would fight: the fade-out takes over.
  running.Kill();
  // The callback runs after the fade, when the view may already be destroyed, so it tests a Ref
  // instead of a raw pointer.
  Ref<GameObject> self(view);
  Sequence hide = DOTween::MakeSequence();
  if (group) hide.Append(DOFade(group, 0.0f, kPopupFadeSeconds));
  else hide.AppendInterval(kPopupFadeSeconds);
  hide.AppendCallback([self] {
    if (self) self->SetActive(false);
  });
  // Appended after the hiding step, so onCompletion finds the view inactive.
  hide.AppendCallback([done = std::move(onCompletion)] {
    if (done) done();
  });
  if (view) DOTween::TrackTarget(hide, view);
  running = hide;
  return hide;
}

}  // namespace cv
