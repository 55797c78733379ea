/*
 * Turns dotted text into the four number slots that versions are compared by.
 */
#include "services/localization/strings_version.h"

#include <stdexcept>
#include <string>

namespace cv {

StringsVersion StringsVersion::Parse(std::string_view text) {
  StringsVersion version;
  std::size_t part = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view digits = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Nine digits at most keep the sum below far from overflowing. A fifth part is refused before
    // it is stored, and so is the empty part in "1..2", "1." or an empty text.
    if (part == version.parts_.size() || digits.empty() || digits.size() > 9)
      throw std::invalid_argument("Version string is not valid: \"" + std::string(text) + "\"");
    long long value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') throw std::invalid_argument("Version string is not valid: \"" + std::string(text) + "\"");
      value = value * 10 + (c - '0');
    }
    version.parts_[part++] = value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // "1.3" leaves {1, 3, -1, -1}; a lone "1" ends here.
  if (part < 2) throw std::invalid_argument("Version string is not valid: \"" + std::string(text) + "\"");
  return version;
}

}  // namespace cv
