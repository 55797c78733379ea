#pragma once
// Language-specific processing of looked-up text, for the languages whose
// text the renderer cannot show as stored: Arabic, shaped and put in display
// order. Line breaks, "|" separators, placeholders and markup stay out of
// the processing and in place.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/localization/localization_language.h"

namespace cv {

class LocalizationSupport {
 public:
  using ProcessorFunction = std::function<std::string(std::string_view)>;

  static bool NeedsSupport(Language language);
  // The language's processor applied around the special characters; the
  // text unchanged for a language without one.
  static std::string ApplyLanguageSupport(std::string_view text, Language language);
  static std::string ProcessWithSpecialCharacters(std::string_view str, const ProcessorFunction& localizationProcessor);

 private:
  static const std::vector<Language>& SupportedLanguages();
  static const std::vector<ProcessorFunction>& LocalizationProcessors();
};

}  // namespace cv
