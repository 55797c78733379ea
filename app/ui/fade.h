#pragma once
// Opacity tweens of a canvas group, targeted at the group so that
// DOTween::Kill(group) and DOTween::Complete(group) find them, and killed
// once the group is destroyed.
#include "platform/tween/tween.h"

namespace cv {

class CanvasGroup;

// From the group's opacity when the tween first moves to `endAlpha`.
Tween FadeCanvasGroup(CanvasGroup* group, float endAlpha, float duration);

}  // namespace cv
