/*
 * Maps elapsed time t within duration d to an eased progress value. EaseEvaluate picks the curve;
 * most are closed formulas, while Flash goes through FlashEase, which finds the current blink
 * step, and FlashWeighted, which scales its strength. All are pure functions of their arguments,
 * and t and d must share one unit.
 */
#include "platform/tween/ease.h"

#include <cmath>

namespace cv {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = kPi * 0.5f;

float FlashWeighted(float overshoot, float period, int stepIndex, float dir, float res) {
  float easedRes = 0.0f;
  float finalDecimals = 0.0f;
  // The step before an odd one, so that the last blink is not clipped.
  if (dir > 0 && static_cast<int>(overshoot) % 2 == 0) {
    ++stepIndex;
  } else if (dir < 0 && static_cast<int>(overshoot) % 2 != 0) {
    ++stepIndex;
  }
  // A positive period weakens the blinks as the steps go by, and a negative one starts weak and
  // strengthens them. Its size sets how much of that change applies; 0 leaves res as it was.
  if (period > 0) {
    float truncated = std::trunc(overshoot);
    finalDecimals = overshoot - truncated;
    if (std::fmod(truncated, 2.0f) > 0) finalDecimals = 1 - finalDecimals;
    finalDecimals = finalDecimals * static_cast<float>(stepIndex) / overshoot;
    easedRes = res * (overshoot - static_cast<float>(stepIndex)) / overshoot;
  } else if (period < 0) {
    period = -period;
    easedRes = res * static_cast<float>(stepIndex) / overshoot;
  }
  float diff = easedRes - res;
  res += diff * period + finalDecimals;
  if (res > 1) res = 1;
  return res;
}

float FlashEase(float time, float duration, float overshoot, float period) {
  // Odd steps rise and even ones fall. With time 0.3, duration 1 and overshoot 4, the step is 2
  // and lasts 0.25; time becomes 0.05, then -0.2, and res is 0.8.
  int stepIndex = static_cast<int>(std::ceil(time / duration * overshoot));
  float stepDuration = duration / overshoot;
  time -= stepDuration * static_cast<float>(stepIndex - 1);
  float dir = (stepIndex % 2 != 0) ? 1.0f : -1.0f;
  if (dir < 0) time -= stepDuration;
  float res = time * dir / stepDuration;
  return FlashWeighted(overshoot, period, stepIndex, dir, res);
}

}  // namespace

float EaseEvaluate(Ease ease, float t, float d, float s, float period) {
  // A duration of zero or less counts as finished, which also avoids dividing by zero.
  if (d <= 0.0f) return 1.0f;
  switch (ease) {
    case Ease::Linear:
      return t / d;
    case Ease::InSine:
      return -std::cos(t / d * kHalfPi) + 1;
    case Ease::OutSine:
      return std::sin(t / d * kHalfPi);
    case Ease::InOutSine:
      return -0.5f * (std::cos(kPi * t / d) - 1);
    case Ease::InQuad:
      t /= d;
      return t * t;
    case Ease::OutQuad:
      t /= d;
      return -t * (t - 2);
    case Ease::InOutQuad:
      // Dividing by half the duration makes t run from 0 to 2, with the halves meeting at 1. At
      // three quarters, t is 1.5 and the result 0.875.
      t /= d * 0.5f;
      if (t < 1) return 0.5f * t * t;
      t -= 1;
      return -0.5f * (t * (t - 2) - 1);
    case Ease::InCubic:
      t /= d;
      return t * t * t;
    case Ease::OutCubic:
      // Shifts t to the range -1 to 0, so the cubic ends at rest on 1.
      t = t / d - 1;
      return t * t * t + 1;
    case Ease::InOutCubic:
      t /= d * 0.5f;
      if (t < 1) return 0.5f * t * t * t;
      t -= 2;
      return 0.5f * (t * t * t + 2);
    case Ease::InBack:
      t /= d;
      // s sets how far the curve dips below 0 first: with s = 1, a quarter of the way in gives
      // -0.03125.
      return t * t * ((s + 1) * t - s);
    case Ease::OutBack:
      t = t / d - 1;
      return t * t * ((s + 1) * t + s) + 1;
    case Ease::InOutBack:
      s *= 1.525f;
      t /= d * 0.5f;
      if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
      t -= 2;
      return 0.5f * (t * t * ((s + 1) * t + s) + 2);
    case Ease::Flash:
      return FlashEase(t, d, s, period);
  }
  // An ease without a case above runs linearly.
  return t / d;
}

}  // namespace cv
