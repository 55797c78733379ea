#include "metagame/data/league_data.h"

#include "app/log/logger.h"
#include "app/time/app_date_time.h"
#include "metagame/data/json_fields.h"

namespace cv {

using catalogue_json::Read;

League LeaguesData::MakeLeague(const std::vector<LeagueTierConfig>& tiers, std::int32_t tierIndex,
                               std::int32_t divisionIndex) {
  const LeagueTierConfig& tier = tiers[static_cast<std::size_t>(tierIndex)];
  League league;
  league.TierId = tier.Id;
  league.TierIndex = tierIndex;
  league.Division = static_cast<std::int32_t>(tier.Divisions.size()) - divisionIndex;
  league.SoftCurrencyMatchBonus = tier.SoftCurrencyMatchBonus;
  if (divisionIndex >= 0 && static_cast<std::size_t>(divisionIndex) < tier.Divisions.size())
    league.SoftCurrencyPromotionReward = tier.Divisions[static_cast<std::size_t>(divisionIndex)].SoftCurrencyPromotionReward;
  return league;
}

League LeaguesData::GetByIndex(std::int32_t index) const {
  const auto& tiers = Leagues();
  if (tiers.empty()) return League{};
  if (index < 0) {
    Logger::Error("[LeaguesData] League index {0} is negative; the lowest league is used", index);
    return MakeLeague(tiers, 0, 0);
  }
  std::int64_t total = 0;
  for (std::size_t t = 0; t < tiers.size(); ++t) {
    const std::int64_t count = static_cast<std::int64_t>(tiers[t].Divisions.size());
    if (index < total + count) return MakeLeague(tiers, static_cast<std::int32_t>(t), static_cast<std::int32_t>(index - total));
    total += count;
  }
  return MakeLeague(tiers, 0, 0);
}

std::pair<DateTime, DateTime> LeaguesData::GetPeriodForTimestamp(DateTime timestamp) const {
  const LeagueSchedule& schedule = RemoteConfig().Schedule;
  const std::int64_t t = timestamp.ToUnixTimeSeconds();
  // A zero duration (bad data) is one endless period from BaseStart.
  const std::int64_t n = schedule.Duration == 0 ? 0 : (t - schedule.BaseStart) / schedule.Duration;
  const std::int64_t start = schedule.BaseStart + n * schedule.Duration;
  const std::int64_t end = start + schedule.Duration - 1;
  return {DateTime::FromUnixTimeSeconds(start), DateTime::FromUnixTimeSeconds(end)};
}

DateTime LeaguesData::GetLeagueEndDateTime() const { return GetPeriodForTimestamp(AppDateTime::UtcNow()).second; }

TimeSpan LeaguesData::GetRemainingTime() const { return GetLeagueEndDateTime() - AppDateTime::UtcNow(); }

bool LeagueCollection::Initialize() {
  return leaguesDict_.Build(leagues, [](const LeagueData& l) -> const std::string& { return l.id; }, "LeagueCollection");
}

SpritePtr LeagueCollection::GetDivisionSprite(std::int32_t divisionNumber) const {
  if (divisionNumber < 1 || divisionNumber > static_cast<std::int32_t>(divisionImages.size())) return nullptr;
  return divisionImages[static_cast<std::size_t>(divisionNumber - 1)];
}

void from_json(const OrderedJson& j, LeagueDivisionConfig& c) {
  Read(j, "SoftCurrencyPromotionReward", c.SoftCurrencyPromotionReward);
}

void from_json(const OrderedJson& j, LeagueTierConfig& c) {
  Read(j, "Id", c.Id);
  Read(j, "Divisions", c.Divisions);
  Read(j, "SoftCurrencyMatchBonus", c.SoftCurrencyMatchBonus);
}

void from_json(const OrderedJson& j, LeagueSchedule& c) {
  Read(j, "BaseStart", c.BaseStart);
  Read(j, "Duration", c.Duration);
}

void from_json(const OrderedJson& j, LeagueConfig& c) {
  Read(j, "Leagues", c.Leagues);
  Read(j, "Schedule", c.Schedule);
}

void from_json(const OrderedJson& j, LeaderboardConfigs& c) {
  Read(j, "NumberOfLeadersToShow", c.NumberOfLeadersToShow);
  Read(j, "CacheTimeInSeconds", c.CacheTimeInSeconds);
}

}  // namespace cv
