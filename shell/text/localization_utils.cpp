/*
 * Holds the process-wide language source and answers the title questions from it. The slot starts
 * with a built-in English source and is never empty, so the helpers use it without a null check.
 * Titles are read anew at each call, so they follow the source as it changes.
 */
#include "shell/text/localization_utils.h"

namespace cv {

namespace {

// Inherits the base's SetSelectedLanguage, so selecting a language returns false until another
// source is installed.
class DefaultLanguageSource final : public ILanguageSource {
 public:
  std::string SelectedLanguageCode() const override { return "en-US"; }
  std::vector<LanguageInfo> BuildTimeLanguages() const override { return {{"en-US", "English"}}; }
};

std::shared_ptr<ILanguageSource>& LanguageSlot() {
  static std::shared_ptr<ILanguageSource> source = std::make_shared<DefaultLanguageSource>();
  return source;
}

}  // namespace

void LocalizationUtils::SetLanguageSource(std::shared_ptr<ILanguageSource> source) {
  // Null is replaced by a new default source, which keeps the dereference in LanguageSource valid.
  LanguageSlot() = source ? std::move(source) : std::make_shared<DefaultLanguageSource>();
}

// The reference should not be kept across SetLanguageSource, which may destroy the object behind
// it.
const ILanguageSource& LocalizationUtils::LanguageSource() { return *LanguageSlot(); }

bool LocalizationUtils::SetSelectedLanguage(const std::string& code, std::function<void()> done) {
  return LanguageSlot()->SetSelectedLanguage(code, std::move(done));
}

std::vector<std::string> LocalizationUtils::GetSupportedLanguagesTitles() {
  std::vector<std::string> titles;
  for (const auto& language : LanguageSource().BuildTimeLanguages()) titles.push_back(language.displayName);
  return titles;
}

std::string LocalizationUtils::GetCurrentLanguageTitle() {
  const std::string code = LanguageSource().SelectedLanguageCode();
  for (const auto& language : LanguageSource().BuildTimeLanguages())
    if (language.id == code) return language.displayName;
  return code;
}

}  // namespace cv
