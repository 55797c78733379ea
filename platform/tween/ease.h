#pragma once
// Easing curves with the tweening library's formulas: time in 0..duration
// maps to a progress that is 0 at the start and (mostly) 1 at the end. Back
// and Flash use the overshoot/period pair; the others ignore it.
namespace cv {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InBack,
  OutBack,
  InOutBack,
  // Blinks between start and end `overshoot` times; `period` dampens the
  // blinks (0 none, 1 decays towards the end value).
  Flash,
};

struct EaseDefaults {
  static constexpr Ease kEase = Ease::OutQuad;
  static constexpr float kOvershoot = 1.70158f;
  static constexpr float kPeriod = 0.0f;
};

float EaseEvaluate(Ease ease, float time, float duration, float overshootOrAmplitude = EaseDefaults::kOvershoot,
                   float period = EaseDefaults::kPeriod);

}  // namespace cv
