/*
 * Converts colours between floats, bytes and HTML text. Parsing takes one of two routes, a table
 * of names or hex digits after '#', and both build a Color32 before widening it to a Color.
 * Formatting goes the other way and rounds to bytes first, so text holds no more than 8 bits per
 * channel.
 */
#include "platform/math/color.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace cv {
namespace {

std::uint8_t ToByte(float c) {
  // Clamping before the scaling keeps large inputs within int range. 0.5 becomes 127.5 and rounds
  // to 128.
  return static_cast<std::uint8_t>(Mathf::Clamp(Mathf::RoundToInt(Mathf::Clamp01(c) * 255.0f), 0, 255));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Named {
  const char* name;
  Color32 color;
};
// Names must be in lower case, since the input is lowered before the comparison. "green" is 128
// here and "lime" is 255, so "green" differs from Color::green().
constexpr std::array<Named, 17> kNames{{
    {"red", {255, 0, 0, 255}},       {"cyan", {0, 255, 255, 255}},     {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},  {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},  {"lime", {0, 255, 0, 255}},      {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}}, {"silver", {192, 192, 192, 255}}, {"grey", {128, 128, 128, 255}},
    {"black", {0, 0, 0, 255}},       {"orange", {255, 165, 0, 255}},   {"brown", {165, 42, 42, 255}},
    {"maroon", {128, 0, 0, 255}},    {"green", {0, 128, 0, 255}},
}};

}  // namespace

Color32::Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

std::optional<Color> ColorUtility::ParseHtmlString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text[0] != '#') {
    std::string lower;
    // tolower is undefined for negative values other than EOF, which a plain char can hold, hence
    // the unsigned cast.
    for (char c : text) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "gray") lower = "grey";
    for (const auto& n : kNames)
      if (lower == n.name) return Color(n.color);
    return std::nullopt;
  }
  std::string_view hex = text.substr(1);
  // Checked up front so that HexDigit's -1 never enters the arithmetic. A lone "#" passes this
  // loop and is refused by its length below.
  for (char c : hex)
    if (HexDigit(c) < 0) return std::nullopt;
  // Alpha stays 255 when the text gives none.
  std::array<int, 4> ch{0, 0, 0, 255};
  if (hex.size() == 3 || hex.size() == 4) {
    // Times 17 doubles the digit: 'a' is 10, and 170 is 0xAA.
    for (std::size_t i = 0; i < hex.size(); ++i) ch[i] = HexDigit(hex[i]) * 17;
  } else if (hex.size() == 6 || hex.size() == 8) {
    for (std::size_t i = 0; i < hex.size() / 2; ++i) ch[i] = HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]);
  } else {
    return std::nullopt;
  }
  return Color(Color32(static_cast<std::uint8_t>(ch[0]), static_cast<std::uint8_t>(ch[1]),
                       static_cast<std::uint8_t>(ch[2]), static_cast<std::uint8_t>(ch[3])));
}

std::string ColorUtility::ToHtmlStringRGB(const Color& c) {
  Color32 b(c);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", b.r, b.g, b.b);
  return buf;
}

std::string ColorUtility::ToHtmlStringRGBA(const Color& c) {
  Color32 b(c);
  // Eight digits and the terminator need 9 bytes.
  char buf[10];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", b.r, b.g, b.b, b.a);
  return buf;
}

}  // namespace cv
