#pragma once
// Numbers, prices, durations, ordinals and lists as label text. Whole and
// abbreviated numbers, prices and casing use the process's default formatting
// culture; durations, ordinals and lists use the UI culture, the one named by
// the language the player selected.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cv {

class FormatUtils {
 public:
  static const std::array<const char*, 5>& PowerOfThousandSuffixes();

  // "N0" of the default culture: 12345 -> 12,345 in English.
  static std::string FormatInteger(std::int32_t value);
  static std::string FormatInteger(std::int64_t value);
  // 1,234,567 -> "1M" (shortest) or "1.23M"; negative values take no suffix.
  static std::string FormatIntegerShort(std::int64_t value, bool shortest);
  // Whole dollars minus one cent, in the currency format "C2": 5 -> $4.99.
  static std::string GetIapPrice(std::int64_t priceInUsd);
};

}  // namespace cv
