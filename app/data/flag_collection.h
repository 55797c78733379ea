#pragma once
// The country flags players choose for their profile and that stand next to
// names in chat, leaderboards, clan lists and matches.
#include <map>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/render/sprite.h"

namespace cv {

enum class Continent : std::int32_t {
  Europe = 0,
  AfricaMiddleEastAndIndia = 1,
  LatinAmericaAndTheCaribbean = 2,
  AsiaPacific = 3,
  UnitedStatesCanadaAndPuertoRico = 4,
  Other = 5,
};

struct FlagData {
  std::string countryName;
  std::string countryCode;
  cv::Continent continent = cv::Continent::Other;
  SpritePtr sprite{};

  // "countryCode_" + code, localised; the stored name when there is no translation.
  std::string CountryName() const;
  const std::string& CountryCode() const { return countryCode; }
  cv::Continent Continent() const { return continent; }
  const SpritePtr& Sprite() const { return sprite; }
};

class FlagCollection {
 public:
  static constexpr const char* DefaultFlagKey = "default";

  // Authored; the order of OfContinent and the index space of GetRandomFlag.
  std::vector<FlagData> flags;

  // Builds the lookup (the first entry of a code wins; a later one is logged)
  // and a new generator with a time-dependent seed.
  void Initialize();
  // A random flag for an empty code, the code's flag when known, else the "default" flag.
  const FlagData* GetByCountryCode(const std::string& countryCode);
  const FlagData* GetDefaultFlag() { return GetByCountryCode(""); }
  // Any list entry, uniformly; none for an empty list.
  const FlagData* GetRandomFlag();
  std::vector<const FlagData*> OfContinent(Continent continent) const;

 private:
  std::map<std::string, const FlagData*> flagsDict_;
  RandomSource random_;
};

}  // namespace cv
