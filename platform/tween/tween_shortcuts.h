#pragma once
// Tweens of scene and UI properties. Each tween's target is the component it
// moves (so DOTween::Kill(component) finds it) and it stops by itself once
// that component is destroyed. End values are absolute.
#include "platform/math/color.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/tween/tween.h"

namespace cv {

class Transform;
class RectTransform;
class CanvasGroup;
class Graphic;
class Image;
class Material;

// Alpha.
Tween DOFade(CanvasGroup* group, float endValue, float duration);
// A graphic's colour alpha (Image, Text, any Graphic).
Tween DOFade(Graphic* graphic, float endValue, float duration);
Tween DOColor(Graphic* graphic, const Color& endValue, float duration);
Tween DOFillAmount(Image* image, float endValue, float duration);
Tween DOColor(Material* material, const Color& endValue, const char* property, float duration);

// Transform.
Tween DOMove(Transform* t, const Vector3& endValue, float duration);
Tween DOMoveX(Transform* t, float endValue, float duration);
Tween DOMoveY(Transform* t, float endValue, float duration);
Tween DOLocalMove(Transform* t, const Vector3& endValue, float duration);
Tween DOScale(Transform* t, const Vector3& endValue, float duration);
Tween DOScale(Transform* t, float endValue, float duration);
// Swings the scale out by `punch` and back to where it started: `vibrato`
// swings, each out-and-back beyond the start shrunk by `elasticity` (0: no
// swing back past the start, 1: as far back as out).
Tween DOPunchScale(Transform* t, const Vector3& punch, float duration, int vibrato = 10, float elasticity = 1.0f);
// Euler angles in degrees, the short way round.
Tween DORotate(Transform* t, const Vector3& endEuler, float duration);
Tween DOLocalRotate(Transform* t, const Vector3& endEuler, float duration);
Tween DORotateQuaternion(Transform* t, const Quaternion& endValue, float duration);

// RectTransform.
Tween DOAnchorPos(RectTransform* rt, const Vector2& endValue, float duration);
Tween DOAnchorPosX(RectTransform* rt, float endValue, float duration);
Tween DOAnchorPosY(RectTransform* rt, float endValue, float duration);
Tween DOSizeDelta(RectTransform* rt, const Vector2& endValue, float duration);

}  // namespace cv
