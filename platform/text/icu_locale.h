#pragma once
// Internal: the ICU locale behind a culture name.
#include <string_view>

#include <unicode/locid.h>

namespace cv::icu_bridge {

// "" and unknown names give the root (invariant) locale.
icu::Locale LocaleFor(std::string_view culture);
bool IsInvariant(std::string_view culture);

}  // namespace cv::icu_bridge
