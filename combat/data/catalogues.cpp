#include "combat/data/catalogues.h"

#include <algorithm>

#include "platform/scene/data_asset.h"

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
  std::vector<Aircraft>& aircrafts = MutableConfig().Aircrafts;
  for (Aircraft& a : aircrafts) {
    if (a.Id == aircraft.Id) {
      a = std::move(aircraft);
      return;
    }
  }
  aircrafts.push_back(std::move(aircraft));
}

const Aircraft* AircraftData::GetAircraftById(std::string_view id) const {
  for (const Aircraft& a : Aircrafts())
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
  for (const DecalConfig& d : RemoteConfig().Items)
    if (d.Id == id) return &d;
  return nullptr;
}

const PaintJobConfig* PaintJobData::GetById(std::string_view id) const {
  for (const PaintJobConfig& p : RemoteConfig().Patterns)
    if (p.Id == id) return &p;
  for (const PaintJobConfig& s : RemoteConfig().Skins)
    if (s.Id == id) return &s;
  return nullptr;
}

// Lookups by tier (the bot loadouts draw from them).
std::vector<Aircraft> AircraftData::GetAircraftsByTier(std::int64_t tier) const {
  std::int64_t highest = 0;
  for (const Aircraft& a : Aircrafts()) highest = std::max<std::int64_t>(highest, a.Tier);
  const std::int64_t wanted = std::min(tier, highest);
  std::vector<Aircraft> out;
  for (const Aircraft& a : Aircrafts())
    if (a.Tier == wanted) out.push_back(a);
  return out;
}

std::vector<DecalConfig> DecalData::GetByTier(std::int32_t tier) const {
  std::vector<DecalConfig> out;
  for (const DecalConfig& d : RemoteConfig().Items)
    if (d.TierToUnlock == tier) out.push_back(d);
  return out;
}

std::vector<PaintJobConfig> PaintJobData::GetByTier(std::int32_t tier) const {
  std::vector<PaintJobConfig> out;
  for (const PaintJobConfig& p : RemoteConfig().Patterns)
    if (p.TierToUnlock == tier) out.push_back(p);
  for (const PaintJobConfig& s : RemoteConfig().Skins)
    if (s.TierToUnlock == tier) out.push_back(s);
  return out;
}

namespace {

void RequireObject(const Json& j, const char* what) {
  if (!j.is_object()) throw Json::type_error::create(302, std::string(what) + " must be an object", &j);
}

template <typename T>
void Read(const Json& j, const char* name, T& out) {
  json_detail::Read(j, name, out);
}

// An object from id to entry; an entry without an Id takes its key.
template <typename Entry>
std::vector<Entry> ReadById(const Json& j, const char* what) {
  RequireObject(j, what);
  std::vector<Entry> out;
  for (const auto& [id, value] : j.items()) {
    Entry entry;
    entry.Id = id;
    from_json(value, entry);
    out.push_back(std::move(entry));
  }
  return out;
}

void ReadCustomisation(const Json& j, std::string& id, std::int32_t& tier, UpgradeIncrement& increment) {
  RequireObject(j, "a customisation entry");
  Read(j, "Id", id);
  Read(j, "TierToUnlock", tier);
  Read(j, "AttributesIncrement", increment);
}

}  // namespace

void from_json(const Json& j, DecalConfig& decal) {
  ReadCustomisation(j, decal.Id, decal.TierToUnlock, decal.AttributesIncrement);
}

void from_json(const Json& j, PaintJobConfig& paintJob) {
  ReadCustomisation(j, paintJob.Id, paintJob.TierToUnlock, paintJob.AttributesIncrement);
}

void from_json(const Json& j, UpgradeIncrement& increment) {
  RequireObject(j, "an increment");
  Read(j, "DurabilityIncrease", increment.DurabilityIncrease);
  Read(j, "AttackIncrease", increment.AttackIncrease);
  Read(j, "SpeedIncrease", increment.SpeedIncrease);
  Read(j, "ManeuverabilityIncrease", increment.ManeuverabilityIncrease);
}

void from_json(const Json& j, AircraftAttributes& attributes) {
  RequireObject(j, "attributes");
  // thrustClamp is derived from Speed, never read.
  Read(j, "Durability", attributes.Durability);
  Read(j, "Speed", attributes.Speed);
  Read(j, "Maneuverability", attributes.Maneuverability);
  Read(j, "FirePower", attributes.FirePower);
  if (auto it = j.find("AircraftBaseManeuver"); it != j.end()) {
    RequireObject(*it, "AircraftBaseManeuver");
    AircraftBaseManeuver& m = attributes.aircraftBaseManeuver;
    Read(*it, "UpwardPitch", m.UpwardPitch);
    Read(*it, "DownwardPitch", m.DownwardPitch);
    Read(*it, "Roll", m.Roll);
    Read(*it, "Yaw", m.Yaw);
  }
}

void from_json(const Json& j, Aircraft& aircraft) {
  RequireObject(j, "an aircraft");
  Read(j, "Id", aircraft.Id);
  Read(j, "Tier", aircraft.Tier);
  Read(j, "PrefabIdentifier", aircraft.PrefabIdentifier);
  Read(j, "BaseAttributes", aircraft.Attributes);
  auto upgrades = j.find("Upgrades");
  if (upgrades == j.end()) return;
  RequireObject(*upgrades, "Upgrades");
  aircraft.Upgrades.clear();
  for (const auto& [part, list] : upgrades->items()) {
    if (!list.is_array()) throw Json::type_error::create(302, "an upgrade ladder must be an array", &list);
    std::vector<AircraftUpgradeLevel>& levels = aircraft.Upgrades[part];
    for (const Json& entry : list) {
      RequireObject(entry, "an upgrade level");
      AircraftUpgradeLevel level;
      level.Level = static_cast<std::int32_t>(levels.size()) + 1;
      Read(entry, "Level", level.Level);
      UpgradeIncrement increment;
      Read(entry, "AttributesIncrement", increment);
      level.Durability = increment.DurabilityIncrease;
      level.Speed = increment.SpeedIncrease;
      level.Maneuverability = increment.ManeuverabilityIncrease;
      level.FirePower = increment.AttackIncrease;
      levels.push_back(level);
    }
  }
}

void from_json(const Json& j, AircraftCatalogue& catalogue) {
  catalogue.Aircrafts = ReadById<Aircraft>(j, "the aircraft catalogue");
}

void from_json(const Json& j, Decals& decals) {
  RequireObject(j, "the decal catalogue");
  Read(j, "MaxEquipped", decals.MaxEquipped);
  if (auto it = j.find("Items"); it != j.end()) decals.Items = ReadById<DecalConfig>(*it, "Items");
}

void from_json(const Json& j, PaintJobs& paintJobs) {
  RequireObject(j, "the paint-job catalogue");
  if (auto it = j.find("Patterns"); it != j.end()) paintJobs.Patterns = ReadById<PaintJobConfig>(*it, "Patterns");
  if (auto it = j.find("Skins"); it != j.end()) paintJobs.Skins = ReadById<PaintJobConfig>(*it, "Skins");
}

}  // namespace cv
