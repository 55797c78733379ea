#pragma once
// Standard numeric formats (N, F, D, C, P, E, G, R, X with an optional
// precision) and custom patterns ("0.##", "#,0", "00", "+ 0.##;- 0.##") of one
// value in a named culture. Rounding is of the exact binary value, halves away
// from zero; a value that rounds to zero prints without a minus sign.
#include <string>
#include <string_view>

#include "platform/text/format.h"

namespace cv {

// Throws FormatError on an unknown standard format or "D"/"X" of a non-integer.
std::string FormatNumber(const FormatArg& arg, std::string_view pattern, std::string_view culture);

// The plain text of a number (as "{0}" prints it) with the culture's decimal
// separator and minus sign.
std::string FormatNumberDefault(const FormatArg& arg, std::string_view culture);

// The culture's symbols, for callers that build number texts themselves.
struct NumberSymbols {
  std::string decimalSeparator = ".";
  std::string groupSeparator = ",";
  std::string negativeSign = "-";
  std::string percentSymbol = "%";
  std::string perMilleSymbol = "\xE2\x80\xB0";
  std::string currencySymbol;
  std::string currencyCode;
  int primaryGroupSize = 3;
  int secondaryGroupSize = 3;
};
const NumberSymbols& GetNumberSymbols(std::string_view culture);

}  // namespace cv
