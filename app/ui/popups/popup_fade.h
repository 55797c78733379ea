#pragma once
// The popups' 0.5 s fades.
#include <functional>

#include "platform/tween/tween.h"

namespace cv {

class CanvasGroup;
class GameObject;

constexpr float kPopupFadeSeconds = 0.5f;

// Opacity 0 at once, then a fade to 1.
Tween PopupFadeIn(CanvasGroup* group);
// A fade from the current opacity to 0, then `view` is deactivated, then
// onCompletion runs. Stops a fade-in still running.
Tween PopupFadeOutAndHide(GameObject* view, CanvasGroup* group, Tween& running, std::function<void()> onCompletion);

}  // namespace cv
