#pragma once
// The languages the game knows, and the one entry per language the build
// ships: which language ids belong to it (a case-insensitive pattern), its
// own name and the culture whose casing rules its texts follow.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

class UnicodeRegex;

enum class Language : std::int32_t {
  English = 0,
  Portuguese = 1,
  ChineseSimplified = 2,
  ChineseTraditional = 3,
  Japanese = 4,
  Spanish = 5,
  Korean = 6,
  Italian = 7,
  Turkish = 8,
  French = 9,
  German = 10,
  Russian = 11,
  Arabic = 12,
  Romanian = 13,
  Unknown = 14,
};

class LocalizationLanguage {
 public:
  // Throws std::invalid_argument for a culture that does not exist or a
  // pattern that does not compile.
  LocalizationLanguage(Language language, std::string displayName, std::string_view pattern,
                       std::string cultureName);
  LocalizationLanguage(std::string id, Language language, std::string displayName, std::string_view pattern,
                       std::string cultureName);

  Language language() const { return language_; }
  const std::string& DisplayName() const { return displayName_; }
  const std::string& CultureInfo() const { return culture_; }
  const std::string& Id() const { return id_; }
  void SetLanguageId(std::string id) { id_ = std::move(id); }
  // Whether the id belongs to this language.
  bool Matches(std::string_view id) const;

  // The languages of every build, in the order their patterns are tried.
  static const std::vector<LocalizationLanguage>& KnownLanguages();

 private:
  Language language_;
  std::string displayName_;
  std::shared_ptr<const UnicodeRegex> regex_;
  std::string culture_;
  std::string id_;
};

// The first language of the list whose pattern matches the id; none when no
// pattern does.
const LocalizationLanguage* FindLocalizationLanguageById(const std::vector<LocalizationLanguage>& list,
                                                         std::string_view id);

// Whether the id can name a string file: letters, digits and "-" only.
bool IsPlainLanguageId(std::string_view id);

}  // namespace cv
