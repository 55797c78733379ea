/*
 * Ties language ids to languages by matching each entry's pattern in list order, so the first
 * match decides. Entries check their culture and pattern when built, which lets later lookups go
 * without error handling.
 */
#include "services/localization/localization_language.h"

#include <stdexcept>

#include "platform/text/culture.h"
#include "platform/text/unicode_regex.h"

namespace cv {

LocalizationLanguage::LocalizationLanguage(Language language, std::string displayName, std::string_view pattern,
                                           std::string cultureName)
    : language_(language), displayName_(std::move(displayName)), culture_(std::move(cultureName)) {
  if (!Culture::Exists(culture_)) throw std::invalid_argument("Culture is not supported: " + culture_);
  // The prefix makes the match ignore case, so "^de" accepts "DE-at" as well as "de".
  auto regex = std::make_shared<UnicodeRegex>("(?i)" + std::string(pattern));
  if (!regex->Valid()) throw std::invalid_argument("Bad language pattern " + std::string(pattern) + ": " + regex->error());
  regex_ = std::move(regex);
}

LocalizationLanguage::LocalizationLanguage(std::string id, Language language, std::string displayName,
                                           std::string_view pattern, std::string cultureName)
    : LocalizationLanguage(language, std::move(displayName), pattern, std::move(cultureName)) {
  id_ = std::move(id);
}

// The pattern is null only in an entry that was moved from; copies share one compiled pattern.
bool LocalizationLanguage::Matches(std::string_view id) const { return regex_ && regex_->IsMatch(id); }

// Patterns are anchored at the start only, so "^en" takes "en-GB" too. "zh-Hans-CN" is Simplified,
// but "zh-Hans-HK" is refused there and falls to the Traditional pattern; "zh-CN" matches neither.
const std::vector<LocalizationLanguage>& LocalizationLanguage::KnownLanguages() {
  // The Russian name starts with a Latin "P": the build's lists compare it so.
  static const std::vector<LocalizationLanguage> known{
      {Language::German, "Deutsch", "^de", "de"},
      {Language::English, "English", "^en", "en"},
      {Language::Spanish, "Español", "^es", "es"},
      {Language::French, "Français", "^fr", "fr"},
      {Language::Italian, "Italiano", "^it", "it"},
      {Language::Portuguese, "Português", "^pt", "pt"},
      {Language::Russian, "P\u0443\u0441\u0441\u043a\u0438\u0439", "^ru", "ru"},
      {Language::Turkish, "Türkçe", "^tr", "tr"},
      {Language::Arabic, "العربية", "^ar", "ar"},
      {Language::Japanese, "日本語", "^ja", "ja"},
      {Language::ChineseSimplified, "简体中文", "^zh-Hans(?!(-TW)|(-HK)|(-MO))", "zh-Hans"},
      {Language::ChineseTraditional, "繁體中文", "^zh-(Hant|.*TW|.*HK|.*MO)", "zh-Hant"},
      {Language::Korean, "한국어", "^ko", "ko"},
      {Language::Romanian, "Română", "^ro", "ro"},
  };
  return known;
}

// The result points into the list and is valid only while the list is unchanged.
const LocalizationLanguage* FindLocalizationLanguageById(const std::vector<LocalizationLanguage>& list,
                                                         std::string_view id) {
  for (const auto& language : list)
    if (language.Matches(id)) return &language;
  return nullptr;
}

// The id becomes part of a file name, so dots and slashes are refused: "pt-BR" passes, "../en" and
// an empty id do not. Bytes of non-ASCII letters fail as well.
bool IsPlainLanguageId(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!plain) return false;
  }
  return true;
}

}  // namespace cv
