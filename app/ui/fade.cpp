/*
 * Builds an opacity tween that reaches the group through a Ref, so a step taken without the group
 * reads zero and writes nothing.
 */
#include "app/ui/fade.h"

#include "platform/ui/canvas.h"

namespace cv {

Tween FadeCanvasGroup(CanvasGroup* group, float endAlpha, float duration) {
  Ref<CanvasGroup> ref(group);
  Tween tween = DOTween::To([ref] { return ref ? ref->alpha() : 0.0f; },
                            [ref](float a) {
                              if (ref) ref->SetAlpha(a);
                            },
                            endAlpha, duration);
  tween.SetTarget(group);
  DOTween::TrackTarget(tween, group);
  return tween;
}

}  // namespace cv
