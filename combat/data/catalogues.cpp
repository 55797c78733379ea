/*
 * Searches the aircraft, decal and paint-job catalogues, works out what upgrade levels add to an
 * aircraft, and reads the catalogues from JSON. Reading turns objects keyed by id into vectors,
 * which the lookups then walk from the front. Lookups of a single entry by id return a pointer
 * into the stored vector, or null, while those by tier return copies. Upgrade increments are added
 * to the base stats, and a thrust clamp cached for the old Speed is set to 0 on the way.
 */
#include "combat/data/catalogues.h"

#include <algorithm>

#include "shell/text/localization.h"
#include "platform/scene/data_asset.h"

namespace cv {

// Asking for an unknown part adds an empty ladder at the end, so parts keep the order in which
// they were first named.
std::vector<AircraftPartUpgrade>& AircraftUpgrade::operator[](std::string_view part) {
  for (Entry& e : entries_)
    if (e.first == part) return e.second;
  entries_.emplace_back(std::string(part), std::vector<AircraftPartUpgrade>{});
  return entries_.back().second;
}

bool Aircraft::IsValidUpgradeInfo(std::string_view part, std::int32_t level) const {
  const std::vector<AircraftPartUpgrade>* ladder = Upgrades.Find(part);
  // Levels count from 1: a ladder of 4 takes 1 to 4 and refuses 0 and 5.
  return ladder && level >= 1 && level <= static_cast<std::int32_t>(ladder->size());
}

AircraftAttributes Aircraft::ApplyUpgradeModifiersToAttributes(AircraftAttributes out, const Levels& upgrades) const {
  for (const auto& [part, levels] : Upgrades) {
    // A part the player's levels lack adds nothing.
    auto owned = upgrades.find(part);
    if (owned == upgrades.end()) continue;
    for (const AircraftPartUpgrade& level : levels) {
      // Compares the entry's own number, not its place, and goes on past higher ones, so the
      // ladder need not be sorted. Owning level 2 of the Speed increments 1, 2 and 4, numbered 1
      // to 3, adds 1 + 2 = 3.
      if (level.Level > owned->second) continue;
      out.Durability += level.AttributesIncrement.DurabilityIncrease;
      out.FirePower += level.AttributesIncrement.AttackIncrease;
      out.Maneuverability += level.AttributesIncrement.ManeuverabilityIncrease;
      out.Speed += level.AttributesIncrement.SpeedIncrease;
    }
  }
  return out;
}

AircraftAttributes Aircraft::GetCurrentLevelAttributes(const Levels& upgrades) const {
  AircraftAttributes base = BaseAttributes;
  // A clamp cached for the base Speed would otherwise be carried over to the upgraded one.
  base.thrustClamp = 0.0f;
  return ApplyUpgradeModifiersToAttributes(base, upgrades);
}

AircraftAttributes Aircraft::GetUpgradedAttributes(const Levels& upgrades) const {
  // Starting from zeros leaves the sum of the increments alone, without the base stats.
  return ApplyUpgradeModifiersToAttributes(AircraftAttributes{}, upgrades);
}

AircraftAttributes Aircraft::GetNextLevelUpgradeModifiers(std::string_view part, std::int32_t currentLevel) const {
  const std::vector<AircraftPartUpgrade>* ladder = Upgrades.Find(part);
  // Levels count from 1 and the vector from 0, so the current level is the index of the next one:
  // level 2 of 4 reads index 2, the third entry, and level 4 gives zeros. Without the check for
  // negatives, -1 would wrap to the largest size, adding 1 would give 0, and the range test would
  // pass.
  if (!ladder || currentLevel < 0 || static_cast<std::size_t>(currentLevel) + 1 > ladder->size()) return {};
  return AircraftAttributesUtils::BuildFromUpgradeIncremets(
      (*ladder)[static_cast<std::size_t>(currentLevel)].AttributesIncrement);
}

std::vector<Aircraft> AircraftData::GetAllAircraftsUntilTier(std::int32_t maxTier) const {
  std::vector<Aircraft> out;
  for (const Aircraft& a : Aircrafts())
    if (a.Tier <= maxTier) out.push_back(a);
  return out;
}

AircraftAttributes AircraftData::GetAttributesMaxValuesForAircraft(std::string_view aircraftId) const {
  const Aircraft* aircraft = GetAircraftById(aircraftId);
  if (!aircraft) return {};
  AircraftAttributes out = aircraft->BaseAttributes;
  // Sums the increments of every level, negative ones included, whereas GetAttributesMaxValues
  // counts only the positive ones.
  for (const auto& [part, levels] : aircraft->Upgrades)
    for (const AircraftPartUpgrade& level : levels)
      out = out + AircraftAttributesUtils::BuildFromUpgradeIncremets(level.AttributesIncrement);
  // operator+ takes the manoeuvre of its right-hand side, here all zeros, so the aircraft's own is
  // put back.
  out.AircraftBaseManeuver = aircraft->BaseAttributes.AircraftBaseManeuver;
  return out;
}

AircraftAttributes AircraftData::GetAttributesMaxValues() const {
  if (maxAttrsSet_) return maxAttrs_;
  AircraftAttributes max;
  for (const Aircraft& a : Aircrafts()) {
    float durability = a.BaseAttributes.Durability, speed = a.BaseAttributes.Speed;
    float maneuverability = a.BaseAttributes.Maneuverability, firePower = a.BaseAttributes.FirePower;
    for (const auto& [part, levels] : a.Upgrades) {
      for (const AircraftPartUpgrade& level : levels) {
        durability += std::max(0.0f, level.AttributesIncrement.DurabilityIncrease);
        speed += std::max(0.0f, level.AttributesIncrement.SpeedIncrease);
        maneuverability += std::max(0.0f, level.AttributesIncrement.ManeuverabilityIncrease);
        firePower += std::max(0.0f, level.AttributesIncrement.AttackIncrease);
      }
    }
    // Each stat has its own maximum, so the result may mix aircraft: Speed 10 and Durability 5
    // against 8 and 9 give 10 and 9. The base manoeuvre is left at 0.
    max.Durability = std::max(max.Durability, durability);
    max.Speed = std::max(max.Speed, speed);
    max.Maneuverability = std::max(max.Maneuverability, maneuverability);
    max.FirePower = std::max(max.FirePower, firePower);
  }
  maxAttrs_ = max;
  maxAttrsSet_ = true;
  return maxAttrs_;
}

SpritePtr AircraftData::GetAircraftPartImage(std::string_view partName) const {
  if (partName == ConstantsData::CockpitPart) return imageCockpit;
  if (partName == ConstantsData::FuselagePart) return imageFuselage;
  if (partName == ConstantsData::TurboPart) return imageTurbo;
  if (partName == ConstantsData::WeaponsPart) return imageWeapons;
  if (partName == ConstantsData::WingsPart) return imageWings;
  return nullptr;
}

// An aircraft with a known id takes the place of the old one; a new id goes to the end. The vector
// may then move its elements, so pointers from GetAircraftById are not to be kept across this
// call.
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

namespace {
// The pointer leads into the given list, so the list must be the stored one and not a temporary. A
// repeated id gives the first match.
template <typename Config>
const Config* FindById(const std::vector<Config>& list, std::string_view id) {
  for (const Config& c : list)
    if (c.Id == id) return &c;
  return nullptr;
}
template <typename Config>
std::vector<std::string> IdsOf(const std::vector<Config>& list) {
  std::vector<std::string> out;
  for (const Config& c : list) out.push_back(c.Id);
  return out;
}
}  // namespace

std::string DecalConfig::GetNameLocalized() const { return LocalizationService::Localize("decalName_" + Id); }
std::string PaintJobConfig::GetNameLocalized() const { return LocalizationService::Localize("paintJobName_" + Id); }

const PatternConfig* PaintJobData::GetPatternById(std::string_view id) const { return FindById(Patterns(), id); }
const SkinConfig* PaintJobData::GetSkinById(std::string_view id) const { return FindById(Skins(), id); }
std::vector<std::string> PaintJobData::PatternIds() const { return IdsOf(Patterns()); }
std::vector<std::string> PaintJobData::SkinIds() const { return IdsOf(Skins()); }

std::vector<SkinConfig> PaintJobData::GetSkinsByAircraftId(std::string_view aircraftId) const {
  std::vector<SkinConfig> out;
  for (const SkinConfig& s : Skins())
    if (s.Aircraft == aircraftId) out.push_back(s);
  return out;
}

const PaintJobConfig* PaintJobData::GetById(std::string_view id) const {
  // Patterns come first, so a skin that shares a pattern's id is not found here.
  if (const PatternConfig* pattern = GetPatternById(id)) return pattern;
  return GetSkinById(id);
}

// Lookups by tier (the bot loadouts draw from them).
std::vector<Aircraft> AircraftData::GetAircraftsByTier(std::int64_t tier) const {
  std::int64_t highest = 0;
  for (const Aircraft& a : Aircrafts()) highest = std::max<std::int64_t>(highest, a.Tier);
  // With tiers 1 to 3, a request for 9 is lowered to 3, while 0 stays 0 and finds nothing. Just
  // the top is capped; a gap between tiers gives an empty list.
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
  // A skin is copied as its PaintJobConfig part, so its Aircraft is lost; GetSkinById gives the
  // full entry.
  for (const SkinConfig& s : RemoteConfig().Skins)
    if (s.TierToUnlock == tier) out.push_back(s);
  return out;
}

namespace {

using json_detail::FindMember;
using json_detail::RequireObject;

// An object from id to entry; an entry without an Id takes its key.
template <typename Entry>
std::vector<Entry> ReadById(const OrderedJson& j, const char* what) {
  RequireObject(j, what);
  std::vector<Entry> out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    Entry entry;
    // Set before the entry is read, so that an Id in the entry itself takes precedence over the
    // key.
    entry.Id = it.key();
    from_json(*it, entry);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace

CV_JSON_READ_FIELDS(DecalConfig, Id, Name, Rarity, AvailableInLootboxes, TierToUnlock, EffectTime, AttributesIncrement,
                    PurchaseInfo)
CV_JSON_READ_FIELDS(PaintJobConfig, Id, Name, Rarity, AvailableInLootboxes, TierToUnlock, AttributesIncrement,
                    PurchaseInfo)
CV_JSON_READ_FIELDS(SkinConfig, Id, Name, Rarity, AvailableInLootboxes, TierToUnlock, AttributesIncrement, PurchaseInfo,
                    Aircraft)
CV_JSON_READ_FIELDS(Price, Hard, Soft, IncreasePerTier)
CV_JSON_READ_FIELDS(PurchaseInfo, Soft, Hard, DeliverTime, IncreasePerTier)
CV_JSON_READ_FIELDS(UpgradeIncrement, DurabilityIncrease, AttackIncrease, SpeedIncrease, ManeuverabilityIncrease)
CV_JSON_READ_FIELDS(AircraftBaseManeuver, UpwardPitch, DownwardPitch, Roll, Yaw)
// thrustClamp is derived from Speed, never read.
CV_JSON_READ_FIELDS(AircraftAttributes, Durability, Speed, Maneuverability, FirePower, AircraftBaseManeuver)
CV_JSON_READ_FIELDS(AircraftPartUpgrade, Name, Level, AttributesIncrement, PurchaseInfo)
CV_JSON_READ_FIELDS(Aircraft, Id, Tier, PrefabIdentifier, BaseAttributes, Name, PurchaseInfo, Upgrades)

void from_json(const OrderedJson& j, AircraftUpgrade& upgrades) {
  RequireObject(j, "Upgrades");
  // Cleared so that a second reading replaces the ladders instead of extending them.
  upgrades.clear();
  for (auto it = j.begin(); it != j.end(); ++it) {
    const OrderedJson& list = *it;
    if (!list.is_array()) throw Json::type_error::create(302, "an upgrade ladder must be an array", &list);
    std::vector<AircraftPartUpgrade>& levels = upgrades[it.key()];
    for (const OrderedJson& entry : list) {
      AircraftPartUpgrade level;
      // The place in the list is the default number: a third entry without a Level becomes level
      // 3.
      level.Level = static_cast<std::int32_t>(levels.size()) + 1;
      from_json(entry, level);
      levels.push_back(std::move(level));
    }
  }
}

void from_json(const OrderedJson& j, AircraftCatalogue& catalogue) {
  // Assigned only when every entry has been read, so an exception leaves the earlier list in
  // place.
  catalogue.Aircrafts = ReadById<Aircraft>(j, "the aircraft catalogue");
}

void from_json(const OrderedJson& j, Decals& decals) {
  RequireObject(j, "the decal catalogue");
  json_detail::Read(j, "MaxEquipped", decals.MaxEquipped);
  // A document without Items keeps the current decals.
  if (const OrderedJson* it = FindMember(j, "Items")) decals.Items = ReadById<DecalConfig>(*it, "Items");
}

void from_json(const OrderedJson& j, PaintJobs& paintJobs) {
  RequireObject(j, "the paint-job catalogue");
  // Each list is replaced on its own, so a document with just Skins leaves the patterns as they
  // are.
  if (const OrderedJson* it = FindMember(j, "Patterns")) paintJobs.Patterns = ReadById<PaintJobConfig>(*it, "Patterns");
  if (const OrderedJson* it = FindMember(j, "Skins")) paintJobs.Skins = ReadById<SkinConfig>(*it, "Skins");
}

}  // namespace cv
