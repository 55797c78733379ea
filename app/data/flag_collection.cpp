/*
 * Finds country flags by code, at random or by continent. Initialize has to run once `flags` is
 * filled and again after that list changes, because the lookup holds pointers into it; it also
 * seeds the generator behind the random picks.
 */
#include "app/data/flag_collection.h"

#include <chrono>

#include "shell/log/logger.h"
#include "shell/text/localization.h"
#include "platform/core/console.h"

namespace cv {

std::string FlagData::CountryName() const {
  const std::string key = "countryCode_" + countryCode;
  std::string localized = LocalizationService::Localize(key);
  // Getting the key back unchanged means there is no translation.
  return localized == key ? countryName : localized;
}

void FlagCollection::Initialize() {
  flagsDict_.clear();
  for (const FlagData& flag : flags) {
    if (flagsDict_.count(flag.countryCode)) {
      Console::LogError("[FlagCollection] Duplicate country code: " + flag.countryCode);
      continue;
    }
    flagsDict_[flag.countryCode] = &flag;
  }
  random_.InitState(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

const FlagData* FlagCollection::GetByCountryCode(const std::string& countryCode) {
  if (countryCode.empty()) return GetRandomFlag();
  if (auto it = flagsDict_.find(countryCode); it != flagsDict_.end()) return it->second;
  // An unknown code falls back to the "default" entry, and to null when the list has none, so
  // callers must check the result.
  auto fallback = flagsDict_.find(DefaultFlagKey);
  return fallback != flagsDict_.end() ? fallback->second : nullptr;
}

const FlagData* FlagCollection::GetRandomFlag() {
  if (flags.empty()) return nullptr;
  return &flags[static_cast<std::size_t>(random_.Range(0, static_cast<int>(flags.size())))];
}

std::vector<const FlagData*> FlagCollection::OfContinent(Continent continent) const {
  std::vector<const FlagData*> out;
  for (const FlagData& flag : flags)
    if (flag.continent == continent) out.push_back(&flag);
  return out;
}

}  // namespace cv
