#include "app/model/game_data.h"

#include <algorithm>

#include "app/text/localization.h"
#include "platform/text/format.h"

namespace cv {

std::string Rank::AbbreviationDisplay() const {
  const std::string abbreviation = LocalizationService::Localize("rankAbbreviation_" + Abbreviation);
  return Format("{0} ({1})", abbreviation, static_cast<std::int32_t>(GradeNumber));
}

SpritePtr Rank::Sprite() const {
  if (!sprite) sprite = SpriteRegistry::Find("Ranks/" + Abbreviation);
  return sprite;
}

void from_json(const Json& j, Rank& r) {
  r.Id = j.value("Id", r.Id);
  r.Name = j.value("Name", r.Name);
  r.Abbreviation = j.value("Abbreviation", r.Abbreviation);
  r.GradeNumber = j.value("GradeNumber", r.GradeNumber);
  r.XpNeeded = j.value("XpNeeded", r.XpNeeded);
  r.Major = j.value("Major", r.Major);
  r.HardCurrencyReward = j.value("HardCurrencyReward", r.HardCurrencyReward);
  r.SoftCurrencyReward = j.value("SoftCurrencyReward", r.SoftCurrencyReward);
  r.TierUnlock = j.value("TierUnlock", r.TierUnlock);
}

const Rank* RankData::GetByIndex(std::int32_t index) const {
  if (index < 0 || index >= static_cast<std::int32_t>(Ranks().size())) return nullptr;
  return &Ranks()[static_cast<std::size_t>(index)];
}

std::int32_t RankData::GetIndexByXP(std::int64_t xp) const {
  std::int32_t found = InvalidIndex;
  for (std::size_t i = 0; i < Ranks().size(); ++i)
    if (Ranks()[i].XpNeeded <= xp) found = static_cast<std::int32_t>(i);
  return found;
}

const Rank* RankData::GetNext(const Rank& rank) const {
  const auto& ranks = Ranks();
  auto it = std::find_if(ranks.begin(), ranks.end(), [&](const Rank& r) { return r.Id == rank.Id; });
  if (it == ranks.end() || std::next(it) == ranks.end()) return nullptr;
  return &*std::next(it);
}

std::int32_t RankData::GetTierUnlockedByRank(const Rank& rank) const {
  std::int32_t tier = 1;
  for (const Rank& r : Ranks()) {
    tier = std::max(tier, r.TierUnlock);
    if (&r == &rank) break;
  }
  return tier;
}

void from_json(const Json& j, RatingConfig& c) {
  c.firstDisplayBattleAmount = j.value("firstDisplayBattleAmount", c.firstDisplayBattleAmount);
  c.maxDisplayAmount = j.value("maxDisplayAmount", c.maxDisplayAmount);
  c.battleAmountIncrement = j.value("battleAmountIncrement", c.battleAmountIncrement);
}

void from_json(const Json& j, PurchaseInfo& p) {
  p.Soft = j.value("Soft", p.Soft);
  p.Hard = j.value("Hard", p.Hard);
  p.DeliverTime = j.value("DeliverTime", p.DeliverTime);
  p.Selector = j.value("Selector", p.Selector);
  p.IncreasePerTier = j.value("IncreasePerTier", p.IncreasePerTier);
}

void from_json(const Json& j, AircraftPartUpgrade& u) {
  if (j.contains("PurchaseInfo")) j.at("PurchaseInfo").get_to(u.PurchaseInfo);
}

void from_json(const Json& j, AircraftConfig& a) {
  a.Id = j.value("Id", a.Id);
  a.Name = j.value("Name", a.Name);
  a.Tier = j.value("Tier", a.Tier);
  if (j.contains("PurchaseInfo")) j.at("PurchaseInfo").get_to(a.PurchaseInfo);
  if (j.contains("Upgrades")) j.at("Upgrades").get_to(a.Upgrades);
}

void from_json(const Json& j, AircraftCatalogueConfig& c) {
  c.Aircrafts.clear();
  for (const auto& [id, token] : j.items()) {
    AircraftConfig aircraft = token.get<AircraftConfig>();
    if (aircraft.Id.empty()) aircraft.Id = id;
    c.Aircrafts.push_back(std::move(aircraft));
  }
}

const AircraftConfig* MetagameAircraftData::GetAircraftById(const std::string& id) const {
  for (const AircraftConfig& aircraft : Aircrafts())
    if (aircraft.Id == id) return &aircraft;
  return nullptr;
}

void from_json(const Json& j, ClanConfig& c) {
  if (j.contains("JoinClanConfig"))
    c.JoinClanConfig.MinRankIndex = j.at("JoinClanConfig").value("MinRankIndex", c.JoinClanConfig.MinRankIndex);
}

void from_json(const Json& j, ClanWarsConfig& c) {
  c.NotificationHoursBeforeEnd = j.value("NotificationHoursBeforeEnd", c.NotificationHoursBeforeEnd);
}

void from_json(const Json& j, EnergyConfig& c) {
  c.FreeRechargeSeconds = j.value("FreeRechargeDuration", c.FreeRechargeSeconds);
}

}  // namespace cv
