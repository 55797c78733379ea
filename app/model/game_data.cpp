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

void from_json(const nlohmann::json& j, Rank& r) {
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

void from_json(const nlohmann::json& j, RatingConfig& c) {
  c.firstDisplayBattleAmount = j.value("firstDisplayBattleAmount", c.firstDisplayBattleAmount);
  c.maxDisplayAmount = j.value("maxDisplayAmount", c.maxDisplayAmount);
  c.battleAmountIncrement = j.value("battleAmountIncrement", c.battleAmountIncrement);
}

}  // namespace cv
