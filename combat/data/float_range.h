#pragma once
// A closed range of floats as the tuning records carry it.
#include <algorithm>

#include "platform/scene/data_asset.h"

namespace cv {

struct FloatRange {
  float Min = 0.0f;
  float Max = 0.0f;

  float RangeLength() const { return Max - Min; }
  static float InverseLerp(const FloatRange& range, float value) {
    if (range.Max == range.Min) return 0.0f;
    return std::clamp((value - range.Min) / (range.Max - range.Min), 0.0f, 1.0f);
  }
  // t is clamped to [0, 1] first.
  static float Lerp(const FloatRange& range, float t) {
    return range.Min + (range.Max - range.Min) * std::clamp(t, 0.0f, 1.0f);
  }
  static float Clamp(float value, const FloatRange& range) { return std::max(range.Min, std::min(range.Max, value)); }
  CV_JSON_RECORD(FloatRange, Min, Max)
};

}  // namespace cv
