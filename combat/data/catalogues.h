#pragma once
// The aircraft, decal and paint-job catalogues as the jets read them (see
// README.md).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "combat/data/aircraft_attributes.h"

namespace cv {

// Upgrade part names.
struct ConstantsData {
  static constexpr std::string_view CockpitPart = "cockpit";
  static constexpr std::string_view FuselagePart = "fuselage";
  static constexpr std::string_view TurboPart = "turbo";
  static constexpr std::string_view WeaponsPart = "weapons";
  static constexpr std::string_view WingsPart = "wings";
};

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

class AircraftData {
 public:
  void Add(Aircraft aircraft);
  // None for an unknown id.
  const Aircraft* GetAircraftById(std::string_view id) const;
  const std::vector<Aircraft>& Aircrafts() const { return aircrafts_; }
  // The five upgrade parts at level 1.
  static std::map<std::string, int, std::less<>> DefaultAircraftUpgrades();
  // A new list of the aircraft of tier min(tier, the highest tier), in stored order.
  std::vector<Aircraft> GetAircraftsByTier(std::int64_t tier) const;

 private:
  std::vector<Aircraft> aircrafts_;  // stored order
};

struct DecalConfig {
  std::string Id;
  std::int32_t TierToUnlock = 0;
  UpgradeIncrement AttributesIncrement;
};

class DecalData {
 public:
  void Add(DecalConfig decal) { decals_.push_back(std::move(decal)); }
  const DecalConfig* GetById(std::string_view id) const;
  // A new list of the decals unlocked at that tier, in catalogue order.
  std::vector<DecalConfig> GetByTier(std::int32_t tier) const;

 private:
  std::vector<DecalConfig> decals_;
};

struct PaintJobConfig {
  std::string Id;
  std::int32_t TierToUnlock = 0;
  UpgradeIncrement AttributesIncrement;
};

class PaintJobData {
 public:
  void AddPattern(PaintJobConfig p) { patterns_.push_back(std::move(p)); }
  void AddSkin(PaintJobConfig s) { skins_.push_back(std::move(s)); }
  // The pattern with that id, else the skin; none when neither exists.
  const PaintJobConfig* GetById(std::string_view id) const;
  // A new list of the paint jobs unlocked at that tier: patterns, then skins.
  std::vector<PaintJobConfig> GetByTier(std::int32_t tier) const;

 private:
  std::vector<PaintJobConfig> patterns_;
  std::vector<PaintJobConfig> skins_;
};

// The catalogues a match reads (the jets' aircraft, decals and paint jobs).
struct MatchCatalogues {
  AircraftData aircraftData;
  DecalData decalData;
  PaintJobData paintJobData;
};

}  // namespace cv
