#pragma once
// Standard numeric formats (N, F, D, C, P, X and custom patterns such as
// "0.##" or "+ 0.##;- 0.##") of one value in a named culture.
#include <string>
#include <string_view>

#include "platform/text/format.h"

namespace cv {

std::string FormatNumber(const FormatArg& arg, std::string_view spec, std::string_view culture);

}  // namespace cv
