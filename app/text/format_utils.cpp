#include "app/text/format_utils.h"

#include <algorithm>
#include <cmath>

#include "platform/text/format.h"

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

}  // namespace cv
