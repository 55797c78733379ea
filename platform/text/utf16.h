#pragma once
// Strings are UTF-8 everywhere; the game's lengths and cuts count UTF-16 code
// units, as its original platform did. These helpers convert and count.
// Invalid UTF-8 decodes as U+FFFD; a lone surrogate encodes as U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace cv {

std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(std::u16string_view utf16);
std::u32string ToCodePoints(std::string_view utf8);
std::string FromCodePoints(std::u32string_view codePoints);
void AppendUtf8(std::string& out, char32_t codePoint);

// Number of UTF-16 code units of the text.
std::size_t Utf16Length(std::string_view utf8);

// The code units [start, start + length) as UTF-8; both are clamped to the
// text. A surrogate pair cut in half leaves U+FFFD in place of its half.
std::string Utf16Substring(std::string_view utf8, std::size_t start, std::size_t length = std::u16string::npos);

// Calls fn(char16_t unit, std::size_t index) for every code unit.
template <typename Fn>
void ForEachUtf16Unit(std::string_view utf8, Fn&& fn) {
  std::u16string units = ToUtf16(utf8);
  for (std::size_t i = 0; i < units.size(); ++i) fn(units[i], i);
}

inline bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace cv
