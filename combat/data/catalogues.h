#pragma once
// The aircraft, decal and paint-job catalogues as the jets read them (see
// README.md).
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config/constants_data.h"
#include "shell/config/remote_config.h"
#include "combat/data/aircraft_attributes.h"
#include "combat/data/aircraft_upgrade_info.h"
#include "combat/data/purchase_info.h"
#include "platform/render/sprite.h"

namespace cv {

// The parts as the upgrade screen and its camera name them; member names
// are the part names with a capital first letter.
enum class UpgradePartName { Cockpit = 0, Fuselage = 1, Wings = 2, Turbo = 3, Weapons = 4 };

constexpr std::string_view ToString(UpgradePartName part) {
  switch (part) {
    case UpgradePartName::Cockpit: return "Cockpit";
    case UpgradePartName::Fuselage: return "Fuselage";
    case UpgradePartName::Wings: return "Wings";
    case UpgradePartName::Turbo: return "Turbo";
    case UpgradePartName::Weapons: return "Weapons";
  }
  return "";
}

// One level of one upgrade part: what reaching it adds to the base
// attributes, and its price.
struct AircraftPartUpgrade {
  std::string Name{};
  std::int32_t Level = 0;
  UpgradeIncrement AttributesIncrement{};
  cv::PurchaseInfo PurchaseInfo{};
};

// Part name to the part's ladder, in document order: entry i is level i + 1.
class AircraftUpgrade {
 public:
  using Entry = std::pair<std::string, std::vector<AircraftPartUpgrade>>;
  using const_iterator = std::vector<Entry>::const_iterator;
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator find(std::string_view part) const {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == part; });
  }
  const std::vector<AircraftPartUpgrade>* Find(std::string_view part) const {
    auto it = find(part);
    return it == end() ? nullptr : &it->second;
  }
  // Throws std::out_of_range for a part the aircraft lacks.
  const std::vector<AircraftPartUpgrade>& at(std::string_view part) const {
    if (const auto* ladder = Find(part)) return *ladder;
    throw std::out_of_range("no upgrade part " + std::string(part));
  }
  // The part's ladder, appended empty when the part is new.
  std::vector<AircraftPartUpgrade>& operator[](std::string_view part);
  void clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};

struct Aircraft {
  std::string Id;
  std::string Name{};
  std::int32_t Tier = 0;
  std::string PrefabIdentifier{};
  cv::PurchaseInfo PurchaseInfo{};
  AircraftAttributes BaseAttributes{};
  AircraftUpgrade Upgrades{};

  // Shown by the attribute panel; the same for every aircraft.
  static constexpr std::int32_t Power = 9999;

  using Levels = std::map<std::string, int, std::less<>>;
  // The part exists and 1 <= Level <= the ladder's length.
  bool IsValidUpgradeInfo(std::string_view part, std::int32_t level) const;
  bool IsValidUpgradeInfo(const AircraftUpgradeInfo& info) const { return IsValidUpgradeInfo(info.AircraftPart, info.Level); }
  // The base attributes plus every upgrade level at or below the owned level
  // of its part (parts not owned add nothing).
  AircraftAttributes GetCurrentLevelAttributes(const Levels& upgrades) const;
  // The increments alone, on all-zero attributes.
  AircraftAttributes GetUpgradedAttributes(const Levels& upgrades) const;
  AircraftAttributes ApplyUpgradeModifiersToAttributes(AircraftAttributes attributes, const Levels& upgrades) const;
  // What the level after currentLevel adds; all zero at the ladder's end or
  // for a part the aircraft lacks.
  AircraftAttributes GetNextLevelUpgradeModifiers(std::string_view part, std::int32_t currentLevel) const;
};

// The document holds an object from aircraft id to aircraft, kept in
// document order.
struct AircraftCatalogue {
  std::vector<Aircraft> Aircrafts;
};

// The aircraft catalogue, under the configuration key "Aircrafts".
class AircraftData : public RemoteConfigurableData<AircraftCatalogue> {
 public:
  AircraftData() : RemoteConfigurableData("Aircrafts") {}
  // Authoring: replaces the aircraft of the same id, else appends.
  void Add(Aircraft aircraft);
  // None for an unknown id.
  const Aircraft* GetAircraftById(std::string_view id) const;
  const std::vector<Aircraft>& Aircrafts() const { return RemoteConfig().Aircrafts; }
  // The five upgrade parts at level 1.
  static std::map<std::string, int, std::less<>> DefaultAircraftUpgrades();
  // A new list of the aircraft of tier min(tier, the highest tier), in stored order.
  std::vector<Aircraft> GetAircraftsByTier(std::int64_t tier) const;
  // A new list of the aircraft of tier at most maxTier, in stored order.
  std::vector<Aircraft> GetAllAircraftsUntilTier(std::int32_t maxTier) const;
  // The aircraft with every level of every part added (negative increments
  // too); all zero for an unknown id.
  AircraftAttributes GetAttributesMaxValuesForAircraft(std::string_view aircraftId) const;
  // Per-stat maxima over the catalogue, negative increments counted as 0;
  // computed once and kept, so a later load does not change it.
  AircraftAttributes GetAttributesMaxValues() const;
  // The authored picture of one of the five parts (exact, lower-case names).
  SpritePtr GetAircraftPartImage(std::string_view partName) const;

  SpritePtr imageCockpit, imageFuselage, imageTurbo, imageWeapons, imageWings;

 private:
  mutable bool maxAttrsSet_ = false;
  mutable AircraftAttributes maxAttrs_;
};

struct DecalConfig {
  std::string Id;
  std::string Name{};
  // The customisation screen groups decals by it.
  std::string Rarity{};
  bool AvailableInLootboxes = false;
  std::int32_t TierToUnlock = 0;
  // Seconds a timed decal lasts.
  std::int64_t EffectTime = 0;
  UpgradeIncrement AttributesIncrement{};
  cv::PurchaseInfo PurchaseInfo{};

  // "decalName_" + Id, localised.
  std::string GetNameLocalized() const;
};

struct Decals {
  std::int32_t MaxEquipped = 0;
  std::vector<DecalConfig> Items;  // the document's object from id to decal
};

// The decal catalogue, under the configuration key "Decals".
class DecalData : public RemoteConfigurableData<Decals> {
 public:
  DecalData() : RemoteConfigurableData("Decals") {}
  void Add(DecalConfig decal) { MutableConfig().Items.push_back(std::move(decal)); }
  const DecalConfig* GetById(std::string_view id) const;
  const cv::Decals& Decals() const { return RemoteConfig(); }
  std::int32_t MaxEquipped() const { return RemoteConfig().MaxEquipped; }
  // A new list of every decal, in document order.
  std::vector<DecalConfig> DecalItems() const { return RemoteConfig().Items; }
  // A new list of the decals unlocked at that tier, in catalogue order.
  std::vector<DecalConfig> GetByTier(std::int32_t tier) const;
};

struct PaintJobConfig {
  std::string Id;
  std::string Name{};
  std::string Rarity{};
  bool AvailableInLootboxes = false;
  std::int32_t TierToUnlock = 0;
  UpgradeIncrement AttributesIncrement{};
  cv::PurchaseInfo PurchaseInfo{};

  // "paintJobName_" + Id, localised: patterns and skins share one key space.
  std::string GetNameLocalized() const;
};

using PatternConfig = PaintJobConfig;

// A paint job made for one aircraft.
struct SkinConfig : PaintJobConfig {
  std::string Aircraft;
};

struct PaintJobs {
  std::vector<PatternConfig> Patterns;  // the document's objects from id to paint job, in document order
  std::vector<SkinConfig> Skins;
};

// The paint-job catalogue, under the configuration key "PaintJobs".
class PaintJobData : public RemoteConfigurableData<PaintJobs> {
 public:
  PaintJobData() : RemoteConfigurableData("PaintJobs") {}
  void AddPattern(PaintJobConfig p) { MutableConfig().Patterns.push_back(std::move(p)); }
  void AddSkin(SkinConfig s) { MutableConfig().Skins.push_back(std::move(s)); }
  const cv::PaintJobs& PaintJobs() const { return RemoteConfig(); }
  const std::vector<PatternConfig>& Patterns() const { return RemoteConfig().Patterns; }
  const std::vector<SkinConfig>& Skins() const { return RemoteConfig().Skins; }
  std::vector<std::string> PatternIds() const;
  std::vector<std::string> SkinIds() const;
  const PatternConfig* GetPatternById(std::string_view id) const;
  const SkinConfig* GetSkinById(std::string_view id) const;
  // A new list of the skins made for that aircraft, in document order.
  std::vector<SkinConfig> GetSkinsByAircraftId(std::string_view aircraftId) const;
  // The pattern with that id, else the skin; none when neither exists.
  const PaintJobConfig* GetById(std::string_view id) const;
  // A new list of the paint jobs unlocked at that tier: patterns, then skins.
  std::vector<PaintJobConfig> GetByTier(std::int32_t tier) const;
};

// Document forms. An entry's Id defaults to its key; the upgrade list entry i
// is level i + 1 unless it says otherwise, and its AttributesIncrement adds
// to the base attributes (DurabilityIncrease to Durability, SpeedIncrease to
// Speed, ManeuverabilityIncrease to Maneuverability, AttackIncrease to
// FirePower). Throw Json::exception for a wrong shape.
void from_json(const OrderedJson& j, DecalConfig& decal);
void from_json(const OrderedJson& j, PaintJobConfig& paintJob);
void from_json(const OrderedJson& j, SkinConfig& skin);
void from_json(const OrderedJson& j, AircraftPartUpgrade& level);
void from_json(const OrderedJson& j, AircraftUpgrade& upgrades);
void from_json(const OrderedJson& j, Aircraft& aircraft);
void from_json(const OrderedJson& j, AircraftCatalogue& catalogue);
void from_json(const OrderedJson& j, Decals& decals);
void from_json(const OrderedJson& j, PaintJobs& paintJobs);

// The catalogues a match reads (the jets' aircraft, decals and paint jobs).
struct MatchCatalogues {
  AircraftData aircraftData;
  DecalData decalData;
  PaintJobData paintJobData;
};

}  // namespace cv
