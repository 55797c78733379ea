#include "shell/text/format_utils.h"

#include <algorithm>
#include <cmath>

#include "shell/text/localization_utils.h"
#include "platform/text/culture.h"
#include "platform/text/humanizer.h"
#include "platform/text/utf16.h"

namespace cv {

const std::array<const char*, 5>& FormatUtils::PowerOfThousandSuffixes() {
  static const std::array<const char*, 5> suffixes = {"", "k", "M", "B", "T"};
  return suffixes;
}

std::string FormatUtils::FormatInteger(std::int32_t value) { return Format("{0:N0}", value); }

std::string FormatUtils::FormatInteger(std::int64_t value) { return Format("{0:N0}", value); }

std::string FormatUtils::FormatIntegerShort(std::int64_t value, bool shortest) {
  const auto& suffixes = PowerOfThousandSuffixes();
  const double v = static_cast<double>(value);
  // The exponent comes from the unscaled value: 999,999 stays in thousands.
  int p = 0;
  if (v > 0) p = static_cast<int>(std::trunc(std::log10(v))) / 3;
  p = std::clamp(p, 0, static_cast<int>(suffixes.size()) - 1);
  const double scaled = v / std::pow(1000.0, p);
  if (shortest) {
    // Halves away from zero, whatever the number formatter's own rounding.
    return Format("{0:N0}{1}", std::round(scaled), suffixes[p]);
  }
  return Format("{0:F}{1}", scaled, suffixes[p]);
}

std::string FormatUtils::GetIapPrice(std::int64_t priceInUsd) {
  // Exact in cents, then shown with two decimals.
  const long double cents = static_cast<long double>(priceInUsd) * 100 - 1;
  return Format("{0:C2}", static_cast<double>(cents / 100));
}

namespace {

std::string HumanizeSpan(TimeSpan span, int precision) {
  Humanizer::SpanOptions options;
  options.precision = precision;
  options.maxUnit = TimeUnit::Day;
  options.minUnit = TimeUnit::Second;
  options.separator = " ";
  options.countEmptyUnits = false;
  return Humanizer::Humanize(span, options, FormatUtils::LocalCultureInfo());
}

}  // namespace

std::string FormatUtils::TimeSpanShort(TimeSpan timeSpan) { return HumanizeSpan(timeSpan, 2); }

std::string FormatUtils::TimeSpanLong(TimeSpan timeSpan) { return HumanizeSpan(timeSpan, 3); }

std::string FormatUtils::FirstCharToUpper(std::string_view input) {
  if (input.empty()) return {};
  std::u16string units = ToUtf16(input);
  // One code unit to one: a full mapping that grows ("\u00DF" -> "SS") or a
  // lone surrogate keeps the unit as it is.
  const std::string first = FromUtf16(std::u16string_view(units).substr(0, 1));
  const std::u16string upper = ToUtf16(ToUpper(first));
  if (upper.size() == 1 && !IsHighSurrogate(units[0])) units[0] = upper[0];
  return FromUtf16(units);
}

std::string FormatUtils::GetAbbreviatedOrdinal(std::int32_t value) {
  return Humanizer::Ordinal(value, LocalCultureInfo());
}

std::string FormatUtils::FormatInline(const std::vector<FormatArg>& items) {
  std::vector<std::string> texts;
  texts.reserve(items.size());
  for (const auto& item : items) texts.push_back(ToText(item));
  return Humanizer::JoinList(texts, LocalCultureInfo());
}

std::string FormatUtils::LocalCultureInfo() {
  // Unguarded, main thread only: a language change shows at the next call.
  static std::string cached;
  static bool hasCulture = false;
  const std::string selected = LocalizationUtils::LanguageSource().SelectedLanguageCode();
  if (!hasCulture || cached != selected) {
    cached = selected;
    hasCulture = true;
  }
  return cached;
}

}  // namespace cv
