/*
 * Converts colours between RGBA floats and hexadecimal text, and tests numbers for zero. Bad input
 * is absorbed, not reported: ToHex clamps channels and ToColor answers magenta.
 */
#include "shell/text/color_utils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cv {

namespace {

int Channel(float v) {
  // nearbyint honours the default rounding mode: halves to the even neighbour.
  const double scaled = std::nearbyint(static_cast<double>(v * 255.0f));
  // clamp would let NaN through, and converting NaN to int is undefined. Infinities need no such
  // check, as they clamp to 0 or 255.
  if (std::isnan(scaled)) return 0;
  return static_cast<int>(std::clamp(scaled, 0.0, 255.0));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ColorUtils::ToHex(const Color& color) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (float v : {color.r, color.g, color.b}) {
    const int c = Channel(v);
    // High digit first: 0.5 scales to 127.5, rounds to 128 and is written "80".
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

Color ColorUtils::ToColor(std::string_view html) {
  const Color magenta{1, 0, 1, 1};
  if (!html.empty() && html[0] == '#') html.remove_prefix(1);
  const std::size_t n = html.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return magenta;
  for (char c : html)
    if (HexDigit(c) < 0) return magenta;
  // Alpha stays 1 when the text has only three channels.
  float channels[4] = {1, 1, 1, 1};
  if (n <= 4) {
    // Times 17 doubles the digit: 8 becomes 136, the same as "88".
    for (std::size_t i = 0; i < n; ++i) channels[i] = static_cast<float>(HexDigit(html[i]) * 17) / 255.0f;
  } else {
    for (std::size_t i = 0; i < n / 2; ++i)
      channels[i] = static_cast<float>(HexDigit(html[2 * i]) * 16 + HexDigit(html[2 * i + 1])) / 255.0f;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

// The comparison is strict, so the smallest denormal is not zero, and NaN gives false.
bool MathUtils::IsZero(float value) { return std::fabs(value) < std::numeric_limits<float>::denorm_min(); }

bool MathUtils::IsZero(double value) { return IsZero(static_cast<float>(value)); }

}  // namespace cv
