/*
 * Color is the form for arithmetic and blending, and Color32 the compact one with exact
 * comparison. Each converts implicitly to the other, so either can be passed where the other is
 * expected, at the cost of rounding on the way to bytes. The float operators do not clamp, so
 * results may leave 0..1 until that conversion brings them back.
 */
#pragma once
// Colours: floating-point RGBA (0..1) and 8-bit Color32, with HTML hex text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/math/mathf.h"

namespace cv {

// Each struct has a constructor taking the other, so one has to be declared ahead.
struct Color32;

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  // A default Color is fully transparent, while the constructor below gives alpha 1 when only
  // three channels are passed.
  float a = 0.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  Color(const Color32& c);  // NOLINT: implicit like the engine's

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  // Not pure yellow: the values are 235/255 and 4/255.
  static constexpr Color yellow() { return {1, 0.921568632f, 0.0156862754f, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

  static Color Lerp(const Color& x, const Color& y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
  // A t outside 0..1 extrapolates: from 0 to 0.5 with t = 2 gives 1.
  static Color LerpUnclamped(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  // Alpha is multiplied like the other channels, here and in the scalar form, so colour * 0.5f
  // also halves the opacity.
  Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  Color operator*(float f) const { return {r * f, g * f, b * f, a * f}; }
  Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  bool operator==(const Color& o) const {
    float dr = r - o.r, dg = g - o.g, db = b - o.b, da = a - o.a;
    // Compares the squared distance, so colours less than about 1e-5 apart are equal. One byte
    // step, 1/255, is far larger and still counts as different. A NaN channel makes a colour
    // unequal even to itself.
    return dr * dr + dg * dg + db * db + da * da < 9.99999944e-11f;
  }
  bool operator!=(const Color& o) const { return !(*this == o); }
};

struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
      : r(r_), g(g_), b(b_), a(a_) {}
  // Each channel clamped to 0..1, times 255, rounded.
  Color32(const Color& c);  // NOLINT: implicit like the engine's
  bool operator==(const Color32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Color32& o) const { return !(*this == o); }
};

// Defined here because it needs the complete Color32. A byte survives the trip to float and back,
// since rounding absorbs the division error.
inline Color::Color(const Color32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

struct ColorUtility {
  // "#RGB", "#RRGGBB", "#RGBA", "#RRGGBBAA" (the '#' optional only for hex
  // digits) and the basic colour names; nullopt for anything else.
  static std::optional<Color> ParseHtmlString(std::string_view text);
  // On failure color keeps its old value, so callers can preset a default.
  static bool TryParseHtmlString(std::string_view text, Color& color) {
    auto c = ParseHtmlString(text);
    if (c) color = *c;
    return c.has_value();
  }
  // Upper-case hex digits without '#': "RRGGBB" and "RRGGBBAA".
  static std::string ToHtmlStringRGB(const Color& c);
  static std::string ToHtmlStringRGBA(const Color& c);
};

}  // namespace cv
