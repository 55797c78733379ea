#include "combat/data/catalogues.h"

#include <algorithm>

namespace cv {

AircraftAttributes Aircraft::GetCurrentLevelAttributes(const std::map<std::string, int, std::less<>>& upgrades) const {
  AircraftAttributes out = Attributes;
  out.thrustClamp = 0.0f;
  for (const auto& [part, levels] : Upgrades) {
    auto owned = upgrades.find(part);
    if (owned == upgrades.end()) continue;
    for (const AircraftUpgradeLevel& level : levels) {
      if (level.Level > owned->second) continue;
      out.Durability += level.Durability;
      out.Speed += level.Speed;
      out.Maneuverability += level.Maneuverability;
      out.FirePower += level.FirePower;
    }
  }
  return out;
}

void AircraftData::Add(Aircraft aircraft) {
  for (Aircraft& a : aircrafts_) {
    if (a.Id == aircraft.Id) {
      a = std::move(aircraft);
      return;
    }
  }
  aircrafts_.push_back(std::move(aircraft));
}

const Aircraft* AircraftData::GetAircraftById(std::string_view id) const {
  for (const Aircraft& a : aircrafts_)
    if (a.Id == id) return &a;
  return nullptr;
}

std::map<std::string, int, std::less<>> AircraftData::DefaultAircraftUpgrades() {
  std::map<std::string, int, std::less<>> out;
  for (std::string_view part : {ConstantsData::CockpitPart, ConstantsData::FuselagePart, ConstantsData::TurboPart,
                                ConstantsData::WeaponsPart, ConstantsData::WingsPart})
    out.emplace(std::string(part), 1);
  return out;
}

const DecalConfig* DecalData::GetById(std::string_view id) const {
  for (const DecalConfig& d : decals_)
    if (d.Id == id) return &d;
  return nullptr;
}

const PaintJobConfig* PaintJobData::GetById(std::string_view id) const {
  for (const PaintJobConfig& p : patterns_)
    if (p.Id == id) return &p;
  for (const PaintJobConfig& s : skins_)
    if (s.Id == id) return &s;
  return nullptr;
}

// Lookups by tier (the bot loadouts draw from them).
std::vector<Aircraft> AircraftData::GetAircraftsByTier(std::int64_t tier) const {
  std::int64_t highest = 0;
  for (const Aircraft& a : aircrafts_) highest = std::max<std::int64_t>(highest, a.Tier);
  const std::int64_t wanted = std::min(tier, highest);
  std::vector<Aircraft> out;
  for (const Aircraft& a : aircrafts_)
    if (a.Tier == wanted) out.push_back(a);
  return out;
}

std::vector<DecalConfig> DecalData::GetByTier(std::int32_t tier) const {
  std::vector<DecalConfig> out;
  for (const DecalConfig& d : decals_)
    if (d.TierToUnlock == tier) out.push_back(d);
  return out;
}

std::vector<PaintJobConfig> PaintJobData::GetByTier(std::int32_t tier) const {
  std::vector<PaintJobConfig> out;
  for (const PaintJobConfig& p : patterns_)
    if (p.TierToUnlock == tier) out.push_back(p);
  for (const PaintJobConfig& s : skins_)
    if (s.TierToUnlock == tier) out.push_back(s);
  return out;
}

}  // namespace cv
