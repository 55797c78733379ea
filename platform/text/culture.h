#pragma once
// Cultures are named as the game names them ("en-US", "de-DE", "tr-TR"); the
// empty name is the invariant culture. ICU supplies the data behind a name.
#include <string>
#include <string_view>

namespace cv {

class Culture {
 public:
  // The process default: used by Format(...) and by every call that passes no
  // culture. Starts as the invariant culture.
  static void SetCurrent(std::string_view name);
  static std::string Current();

  // Whether ICU knows the language of the name (an unknown name formats as invariant).
  static bool Exists(std::string_view name);
};

// Culture-aware casing of UTF-8 text ("i" upper-cases to "İ" in Turkish).
std::string ToUpper(std::string_view text, std::string_view culture);
std::string ToLower(std::string_view text, std::string_view culture);
inline std::string ToUpper(std::string_view text) { return ToUpper(text, Culture::Current()); }
inline std::string ToLower(std::string_view text) { return ToLower(text, Culture::Current()); }

}  // namespace cv
