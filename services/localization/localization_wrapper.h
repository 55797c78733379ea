#pragma once
// The game's language policy over the localisation manager: at start-up the
// player's own choice once there is one, else the device's language mapped
// onto the languages the build ships (regional and Chinese fallbacks,
// English last); and the player's choice from the settings screen.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cv {

class LocalizationWrapper {
 public:
  static constexpr const char* KeyPlayerHasChangedLanguage =
      "corvantis.localization.localizationwrapper.playerhaschangedlanguage";
  static constexpr const char* defaultLanguage = "en-US";
  static constexpr const char* chineseLanguageLocale = "zh";
  // Id prefix to build id, walked in order.
  static const std::vector<std::pair<std::string, std::string>>& languageFallbacks();
  // Region code to build id, walked in order.
  static const std::vector<std::pair<std::string, std::string>>& chineseLanguageFallbacks();

  // Initialises the manager with the stored language, starts loading the
  // tables and selects the start-up language; `onComplete` (may be empty)
  // runs when the start-up load ends.
  static void Initialize(std::function<void()> onComplete = {});
  // The player's choice of a build-time id; the store is flushed when the
  // switch calls back, then `onComplete` runs.
  static void SetSelectedLanguage(const std::string& language, std::function<void()> onComplete = {});
  static std::string GetInitializeSelectedLanguage();
  static bool HasPlayerChangedLanguage();
  // Not flushed.
  static void SetPlayerHasChangedLanguage(bool value);
  static std::string GetSystemLanguage();
};

}  // namespace cv
