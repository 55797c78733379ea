#pragma once
// Cleaning of what the player types into name fields. Lengths and per-
// character tests count UTF-16 code units.
#include <cstddef>
#include <string>
#include <string_view>

namespace cv {

class InputUtils {
 public:
  // The newest emoji data matched: Emoji 13.1 (characters up to Unicode 13).
  static constexpr int kEmojiUnicodeMajor = 13;

  // The text with every emoji character and sequence removed.
  static std::string WithoutEmojis(std::string_view str);
  // Emoji removed, white space trimmed at both ends, then every code unit
  // that is not a letter, number, non-spacing or spacing mark, white space,
  // "_", "#", "." or "-" removed (so every half of a surrogate pair goes).
  static std::string RemoveInvalidCharacters(std::string_view input);
  // The first maxLength code units, or the value itself when it is shorter.
  static std::string RemoveAfterMaxSize(std::string_view value, std::size_t maxLength);
};

}  // namespace cv
