#pragma once
// Versions of the string files: two to four dotted whole numbers (major,
// minor, optionally build and revision), compared part by part, a missing
// part below 0 ("1.2" < "1.2.0").
#include <array>
#include <compare>
#include <string_view>

namespace cv {

class StringsVersion {
 public:
  // Throws std::invalid_argument for text that is no such version.
  static StringsVersion Parse(std::string_view text);
  friend std::strong_ordering operator<=>(const StringsVersion&, const StringsVersion&) = default;
  friend bool operator==(const StringsVersion&, const StringsVersion&) = default;

 private:
  std::array<long long, 4> parts_{-1, -1, -1, -1};
};

}  // namespace cv
