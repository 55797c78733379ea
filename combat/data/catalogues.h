#pragma once
// The aircraft, decal and paint-job catalogues as the jets read them (see
// README.md).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/constants_data.h"
#include "app/config/remote_config.h"
#include "combat/data/aircraft_attributes.h"

namespace cv {

// One level of one upgrade part: what it adds to the base attributes.
struct AircraftUpgradeLevel {
  std::int32_t Level = 0;
  float Durability = 0.0f;
  float Speed = 0.0f;
  float Maneuverability = 0.0f;
  float FirePower = 0.0f;
};

struct Aircraft {
  std::string Id;
  std::int32_t Tier = 0;
  std::string PrefabIdentifier;
  AircraftAttributes Attributes;
  std::map<std::string, std::vector<AircraftUpgradeLevel>, std::less<>> Upgrades;

  // The base attributes plus every upgrade level at or below the owned level
  // of its part (parts not owned add nothing).
  AircraftAttributes GetCurrentLevelAttributes(const std::map<std::string, int, std::less<>>& upgrades) const;
};

// The document holds an object from aircraft id to aircraft; they are kept
// in the order the JSON reader gives them (by id).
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
};

struct DecalConfig {
  std::string Id;
  std::int32_t TierToUnlock = 0;
  UpgradeIncrement AttributesIncrement;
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
  // A new list of the decals unlocked at that tier, in catalogue order.
  std::vector<DecalConfig> GetByTier(std::int32_t tier) const;
};

struct PaintJobConfig {
  std::string Id;
  std::int32_t TierToUnlock = 0;
  UpgradeIncrement AttributesIncrement;
};

struct PaintJobs {
  std::vector<PaintJobConfig> Patterns;  // the document's objects from id to paint job
  std::vector<PaintJobConfig> Skins;
};

// The paint-job catalogue, under the configuration key "PaintJobs".
class PaintJobData : public RemoteConfigurableData<PaintJobs> {
 public:
  PaintJobData() : RemoteConfigurableData("PaintJobs") {}
  void AddPattern(PaintJobConfig p) { MutableConfig().Patterns.push_back(std::move(p)); }
  void AddSkin(PaintJobConfig s) { MutableConfig().Skins.push_back(std::move(s)); }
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
void from_json(const Json& j, UpgradeIncrement& increment);
void from_json(const Json& j, DecalConfig& decal);
void from_json(const Json& j, PaintJobConfig& paintJob);
void from_json(const Json& j, AircraftAttributes& attributes);
void from_json(const Json& j, Aircraft& aircraft);
void from_json(const Json& j, AircraftCatalogue& catalogue);
void from_json(const Json& j, Decals& decals);
void from_json(const Json& j, PaintJobs& paintJobs);

// The catalogues a match reads (the jets' aircraft, decals and paint jobs).
struct MatchCatalogues {
  AircraftData aircraftData;
  DecalData decalData;
  PaintJobData paintJobData;
};

}  // namespace cv
