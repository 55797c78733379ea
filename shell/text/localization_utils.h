#pragma once
// Language titles and the UI culture, read from the localisation manager.
// The manager lives above the app shell, so it reaches these helpers through
// the ILanguageSource it installs; until then the language is "en-US".
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cv {

struct LanguageInfo {
  std::string id;           // a culture name such as "en-US"
  std::string displayName;  // shown in the language choice
};

class ILanguageSource {
 public:
  virtual ~ILanguageSource() = default;
  virtual std::string SelectedLanguageCode() const = 0;
  // The build-time languages, in their list order.
  virtual std::vector<LanguageInfo> BuildTimeLanguages() const = 0;
  // Selects a language by its culture name; `done` runs once its strings
  // are in place. False, and `done` never runs, where the source cannot
  // select one (the default source).
  virtual bool SetSelectedLanguage(const std::string& /*code*/, std::function<void()> /*done*/) { return false; }
};

class LocalizationUtils {
 public:
  static void SetLanguageSource(std::shared_ptr<ILanguageSource> source);
  static const ILanguageSource& LanguageSource();
  // The game's language selection, through the installed source.
  static bool SetSelectedLanguage(const std::string& code, std::function<void()> done);

  // The display names of the build-time languages, as the list is now.
  static std::vector<std::string> GetSupportedLanguagesTitles();
  // The display name of the selected language; the code itself when no
  // build-time language has that id.
  static std::string GetCurrentLanguageTitle();
};

}  // namespace cv
