#pragma once
// Colours as RGBA floats and their hexadecimal text.
#include <string>
#include <string_view>

#include "platform/math/color.h"

namespace cv {

class ColorUtils {
 public:
  // RRGGBB, upper case, no "#"; channels * 255 rounded half to even, clamped.
  static std::string ToHex(const Color& color);
  // "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" ("#" optional); anything else is
  // magenta.
  static Color ToColor(std::string_view htmlColor);
};

class MathUtils {
 public:
  // True only for +0 and -0 (below the smallest positive float).
  static bool IsZero(float value);
  static bool IsZero(double value);
};

}  // namespace cv
