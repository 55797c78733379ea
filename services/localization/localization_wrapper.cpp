/*
 * Picks a language id from those the build offers and passes it to the localization manager, at
 * start-up and when the player chooses. One stored flag decides the start-up path: while it is
 * unset the id is worked out again from the device, and once it is set the manager's own selected
 * language is used. The manager is reached through Instance(), so it has to exist before start-up
 * or a choice can take effect.
 */
#include "services/localization/localization_wrapper.h"

#include <algorithm>

#include "shell/device/region.h"
#include "shell/settings/env_player_prefs.h"
#include "platform/core/console.h"
#include "services/localization/localization_manager.h"

namespace cv {

const std::vector<std::pair<std::string, std::string>>& LocalizationWrapper::languageFallbacks() {
  static const std::vector<std::pair<std::string, std::string>> fallbacks{{"zh-Hans", "zh-CN"}, {"zh-Hant", "zh-TW"}};
  return fallbacks;
}

const std::vector<std::pair<std::string, std::string>>& LocalizationWrapper::chineseLanguageFallbacks() {
  static const std::vector<std::pair<std::string, std::string>> fallbacks{
      {"TW", "zh-TW"}, {"HK", "zh-TW"}, {"MO", "zh-TW"}, {"SG", "zh-CN"}, {"CN", "zh-CN"}};
  return fallbacks;
}

void LocalizationWrapper::Initialize(std::function<void()> onComplete) {
  LocalizationManager* manager = LocalizationManager::Instance();
  if (!manager) {
    Console::LogError(std::string(LocalizationManager::LogPrefix) + "No localization manager in the scenes");
    // Nothing will load: whoever waits for the strings goes on without them.
    if (onComplete) onComplete();
    return;
  }
  manager->Initialize(manager->SelectedLanguage());
  manager->StartLoadLanguageStrings(std::move(onComplete));
  // Needs the manager initialised above: the device mapping reads its build-time ids, and after a
  // player's choice the selected language is read back from it.
  manager->StartSetPreferredLanguage(GetInitializeSelectedLanguage(), nullptr);
}

void LocalizationWrapper::SetSelectedLanguage(const std::string& language, std::function<void()> onComplete) {
  SetPlayerHasChangedLanguage(true);
  LocalizationManager* manager = LocalizationManager::Instance();
  if (!manager) {
    Console::LogError(std::string(LocalizationManager::LogPrefix) + "No localization manager in the scenes");
    return;
  }
  // The flag set above and the new language are flushed together by one Save, once the switch has
  // called back.
  manager->StartSetPreferredLanguage(language, [onComplete = std::move(onComplete)] {
    EnvPlayerPrefs::Store().Save();
    if (onComplete) onComplete();
  });
}

std::string LocalizationWrapper::GetInitializeSelectedLanguage() {
  if (HasPlayerChangedLanguage()) {
    LocalizationManager* manager = LocalizationManager::Instance();
    return manager ? manager->SelectedLanguage() : std::string(defaultLanguage);
  }
  return GetSystemLanguage();
}

bool LocalizationWrapper::HasPlayerChangedLanguage() {
  return EnvPlayerPrefs::Store().GetInt(KeyPlayerHasChangedLanguage, 0) == 1;
}

void LocalizationWrapper::SetPlayerHasChangedLanguage(bool value) {
  EnvPlayerPrefs::Store().SetInt(KeyPlayerHasChangedLanguage, value ? 1 : 0);
}

// Goes from the most exact match to the loosest, and a mapped id counts only if the build lists
// it. With en-US and pt-BR listed, pt-PT fails the exact test and ends at pt-BR through its
// language alone.
std::string LocalizationWrapper::GetSystemLanguage() {
  const std::string locale = Region::Locale();
  const std::string candidate = locale + "-" + Region::Id();
  std::vector<std::string> ids;
  if (LocalizationManager* manager = LocalizationManager::Instance())
    for (const auto& language : manager->BuildTimeLanguages()) ids.push_back(language.Id());
  const auto listed = [&ids](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };

  if (listed(candidate)) return candidate;
  // A Chinese id without a usable region match falls through: zh-Hans holds no region code and is
  // mapped by the prefixes below.
  if (candidate.starts_with(chineseLanguageLocale)) {
    for (const auto& [region, id] : chineseLanguageFallbacks())
      if (candidate.find(region) != std::string::npos && listed(id)) return id;
  }
  for (const auto& [prefix, id] : languageFallbacks())
    if (candidate.starts_with(prefix) && listed(id)) return id;
  for (const auto& id : ids)
    if (id.starts_with(locale)) return id;
  return defaultLanguage;
}

}  // namespace cv
