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
#include <vector>

#include "platform/text/format.h"
#include "platform/text/time_span.h"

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
  // The duration in words, at most 2 (short) or 3 (long) non-zero units from
  // days down to seconds, joined by a blank: "1 day 2 hours".
  static std::string TimeSpanShort(TimeSpan timeSpan);
  static std::string TimeSpanLong(TimeSpan timeSpan);
  // The first UTF-16 code unit upper-cased by the default culture.
  static std::string FirstCharToUpper(std::string_view input);
  // "1st", "2nd"... by the UI culture's ordinal rule.
  static std::string GetAbbreviatedOrdinal(std::int32_t value);
  // The items' texts joined into one phrase by the UI culture: "a, b and c".
  static std::string FormatInline(const std::vector<FormatArg>& items);
  template <typename Range>
  static std::string FormatInline(const Range& items) {
    std::vector<FormatArg> args;
    for (const auto& item : items) args.emplace_back(item);
    return FormatInline(args);
  }
  // The culture named by the language the player selected, cached while the
  // selection stays the same.
  static std::string LocalCultureInfo();
};

}  // namespace cv
