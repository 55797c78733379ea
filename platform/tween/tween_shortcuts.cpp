/*
 * Builds tweens that animate one property of a scene or UI object. A shortcut hands DOTween::Make
 * two callbacks: the first reads the start value into shared storage, the second writes the value
 * for the eased progress e. Plain numbers and vectors go through the Make template, while colours,
 * rotations and the punch need their own arithmetic and build their callbacks directly. The
 * callbacks hold raw pointers to the target, so they must not run once it is gone. A null target
 * gives back a default Tween and nothing is created.
 */
#include "platform/tween/tween_shortcuts.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/render/material.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace cv {
namespace {

// T needs addition, subtraction and scaling by a float. The start is read when the first callback
// runs, not when the tween is built, so a fade appended to a sequence begins where the step before
// it left the value.
template <typename T, typename Get, typename Set>
Tween Make(Object* target, float duration, Get get, Set set, T end) {
  // The two callbacks share the start through one heap value, which lives as long as either of
  // them; a local would be gone when Make returns.
  auto start = std::make_shared<T>();
  Tween t = DOTween::Make(
      duration, [start, get] { *start = get(); },
      [start, set, end](float e) { set(*start + (end - *start) * e); });
  t.SetTarget(target);
  DOTween::TrackTarget(t, target);
  return t;
}

// Unclamped, so an ease that passes 1 carries on beyond the end colour instead of stopping there.
Color LerpColor(const Color& a, const Color& b, float e) { return Color::LerpUnclamped(a, b, e); }

}  // namespace

Tween DOFade(CanvasGroup* g, float endValue, float duration) {
  if (!g) return {};
  return Make<float>(
      g, duration, [g] { return g->alpha(); }, [g](float v) { g->SetAlpha(v); }, endValue);
}

Tween DOFade(Graphic* gr, float endValue, float duration) {
  if (!gr) return {};
  return Make<float>(
      gr, duration, [gr] { return gr->color().a; },
      [gr](float v) {
        // The colour is read afresh at each step and only its alpha replaced, so red, green and
        // blue set meanwhile survive. A DOColor on the same graphic writes alpha too, and
        // whichever steps last wins.
        Color c = gr->color();
        c.a = v;
        gr->SetColor(c);
      },
      endValue);
}

Tween DOColor(Graphic* gr, const Color& endValue, float duration) {
  if (!gr) return {};
  auto start = std::make_shared<Color>();
  Tween t = DOTween::Make(
      duration, [start, gr] { *start = gr->color(); },
      [start, gr, endValue](float e) { gr->SetColor(LerpColor(*start, endValue, e)); });
  t.SetTarget(gr);
  DOTween::TrackTarget(t, gr);
  return t;
}

Tween DOFillAmount(Image* img, float endValue, float duration) {
  if (!img) return {};
  return Make<float>(
      img, duration, [img] { return img->fillAmount(); }, [img](float v) { img->SetFillAmount(v); }, endValue);
}

Tween DOColor(Material* m, const Color& endValue, const char* property, float duration) {
  if (!m) return {};
  // Copied into a string, so the caller's pointer need not outlive this call. Null selects
  // "_Color".
  std::string name = property ? property : "_Color";
  auto start = std::make_shared<Color>();
  Tween t = DOTween::Make(
      duration, [start, m, name] { *start = m->GetColor(name); },
      [start, m, name, endValue](float e) { m->SetColor(name, LerpColor(*start, endValue, e)); });
  t.SetTarget(m);
  return t;
}

Tween DOMove(Transform* t, const Vector3& endValue, float duration) {
  if (!t) return {};
  return Make<Vector3>(
      t, duration, [t] { return t->position(); }, [t](const Vector3& v) { t->SetPosition(v); }, endValue);
}

Tween DOMoveX(Transform* t, float endValue, float duration) {
  if (!t) return {};
  return Make<float>(
      t, duration, [t] { return t->position().x; },
      [t](float v) {
        // The other axes are read anew at each step, which lets DOMoveX and DOMoveY run together
        // on one transform.
        Vector3 p = t->position();
        p.x = v;
        t->SetPosition(p);
      },
      endValue);
}

Tween DOMoveY(Transform* t, float endValue, float duration) {
  if (!t) return {};
  return Make<float>(
      t, duration, [t] { return t->position().y; },
      [t](float v) {
        Vector3 p = t->position();
        p.y = v;
        t->SetPosition(p);
      },
      endValue);
}

// Works in the parent's space, so a parent moving meanwhile carries the object along; DOMove
// rewrites the world position instead.
Tween DOLocalMove(Transform* t, const Vector3& endValue, float duration) {
  if (!t) return {};
  return Make<Vector3>(
      t, duration, [t] { return t->localPosition(); }, [t](const Vector3& v) { t->SetLocalPosition(v); }, endValue);
}

Tween DOScale(Transform* t, const Vector3& endValue, float duration) {
  if (!t) return {};
  return Make<Vector3>(
      t, duration, [t] { return t->localScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, endValue);
}

Tween DOScale(Transform* t, float endValue, float duration) {
  return DOScale(t, Vector3(endValue, endValue, endValue), duration);
}

Tween DOPunchScale(Transform* t, const Vector3& punch, float duration, int vibrato, float elasticity) {
  if (!t) return {};
  auto start = std::make_shared<Vector3>();
  // With 0 swings the sine would stay at 0 and nothing would move; a negative count would swing
  // the opposite way first.
  const float swings = static_cast<float>(std::max(vibrato, 1));
  const float back = std::clamp(elasticity, 0.0f, 1.0f);
  Tween tween = DOTween::Make(
      duration, [start, t] { *start = t->localScale(); },
      [start, t, punch, swings, back](float p) {
        // Half-waves of a sine whose height falls off linearly to 0 at the
        // end, so the last frame lands on the start exactly.
        const float wave = std::sin(3.14159265f * swings * p);
        // Elasticity scales only the negative half-waves. With vibrato 10, p = 0.05 is the first
        // peak at 0.95 of the punch, and p = 0.15 the first swing back, at 0.85 times the
        // elasticity.
        const float height = (1.0f - p) * (wave < 0.0f ? back : 1.0f);
        t->SetLocalScale(*start + punch * (wave * height));
      });
  // Linear keeps p equal to the elapsed fraction, so the swings are evenly spaced in time.
  tween.SetEase(Ease::Linear);
  tween.SetTarget(t);
  DOTween::TrackTarget(tween, t);
  return tween;
}

namespace {
// Signed turn in degrees from one angle to the other, within -180 to 180. From 350 to 10 the
// difference is -340, which becomes 20; from 10 to 350 it is 340, which becomes -20. Exactly 180
// either way keeps its sign.
float ShortDelta(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

// Each axis takes its own short way, worked out once at the start. `local` must pick the same
// space for the read and the write.
Tween RotateEuler(Transform* t, const Vector3& endEuler, float duration, bool local) {
  if (!t) return {};
  auto start = std::make_shared<Vector3>();
  auto delta = std::make_shared<Vector3>();
  Tween tw = DOTween::Make(
      duration,
      [t, start, delta, endEuler, local] {
        *start = local ? t->localEulerAngles() : t->eulerAngles();
        *delta = {ShortDelta(start->x, endEuler.x), ShortDelta(start->y, endEuler.y), ShortDelta(start->z, endEuler.z)};
      },
      [t, start, delta, local](float e) {
        // The angles may leave 0 to 360: turning from 350 to 10 ends at 370, the same orientation.
        Vector3 v = *start + *delta * e;
        if (local) {
          t->SetLocalEulerAngles(v);
        } else {
          t->SetEulerAngles(v);
        }
      });
  tw.SetTarget(t);
  DOTween::TrackTarget(tw, t);
  return tw;
}
}  // namespace

Tween DORotate(Transform* t, const Vector3& endEuler, float duration) { return RotateEuler(t, endEuler, duration, false); }
Tween DOLocalRotate(Transform* t, const Vector3& endEuler, float duration) {
  return RotateEuler(t, endEuler, duration, true);
}

// Interpolates whole orientations along one arc, unlike RotateEuler, which moves the three angles
// separately.
Tween DORotateQuaternion(Transform* t, const Quaternion& endValue, float duration) {
  if (!t) return {};
  auto start = std::make_shared<Quaternion>();
  Tween tw = DOTween::Make(
      duration, [t, start] { *start = t->rotation(); },
      [t, start, endValue](float e) { t->SetRotation(Quaternion::SlerpUnclamped(*start, endValue, e)); });
  tw.SetTarget(t);
  DOTween::TrackTarget(tw, t);
  return tw;
}

Tween DOAnchorPos(RectTransform* rt, const Vector2& endValue, float duration) {
  if (!rt) return {};
  return Make<Vector2>(
      rt, duration, [rt] { return rt->anchoredPosition(); }, [rt](const Vector2& v) { rt->SetAnchoredPosition(v); },
      endValue);
}

// Keeps the y found at each step, so it can run beside DOAnchorPosY.
Tween DOAnchorPosX(RectTransform* rt, float endValue, float duration) {
  if (!rt) return {};
  return Make<float>(
      rt, duration, [rt] { return rt->anchoredPosition().x; },
      [rt](float v) { rt->SetAnchoredPosition({v, rt->anchoredPosition().y}); }, endValue);
}

Tween DOAnchorPosY(RectTransform* rt, float endValue, float duration) {
  if (!rt) return {};
  return Make<float>(
      rt, duration, [rt] { return rt->anchoredPosition().y; },
      [rt](float v) { rt->SetAnchoredPosition({rt->anchoredPosition().x, v}); }, endValue);
}

Tween DOSizeDelta(RectTransform* rt, const Vector2& endValue, float duration) {
  if (!rt) return {};
  return Make<Vector2>(
      rt, duration, [rt] { return rt->sizeDelta(); }, [rt](const Vector2& v) { rt->SetSizeDelta(v); }, endValue);
}

}  // namespace cv
