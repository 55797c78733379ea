/*
 * Answers two questions from the remote league config: which league a running division index falls
 * in, and which period belongs to a moment. GetByIndex walks the tiers and has MakeLeague build
 * the result; GetRemainingTime goes through GetLeagueEndDateTime to GetPeriodForTimestamp. An
 * unusable index or schedule yields a fallback value instead of an exception.
 */
#include "app/model/leagues_data.h"

#include <stdexcept>

#include "shell/log/logger.h"
#include "app/time/app_date_time.h"

namespace cv {

CV_JSON_READ_FIELDS(LeagueSchedule, BaseStart, Duration)
CV_JSON_READ_FIELDS(LeagueDivisionConfig, SoftCurrencyPromotionReward)
CV_JSON_READ_FIELDS(LeagueTierConfig, Id, Divisions, SoftCurrencyMatchBonus)
CV_JSON_READ_FIELDS(LeagueConfig, Schedule, Leagues)

League LeaguesData::MakeLeague(const std::vector<LeagueTierConfig>& tiers, std::int32_t tierIndex,
                               std::int32_t divisionIndex) {
  // tierIndex is not checked here, so callers must pass a valid one. A divisionIndex outside the
  // list leaves the promotion reward at its default.
  const LeagueTierConfig& tier = tiers[static_cast<std::size_t>(tierIndex)];
  League league;
  league.TierId = tier.Id;
  league.TierIndex = tierIndex;
  league.Division = static_cast<std::int32_t>(tier.Divisions.size()) - divisionIndex;
  league.SoftCurrencyMatchBonus = tier.SoftCurrencyMatchBonus;
  if (divisionIndex >= 0 && static_cast<std::size_t>(divisionIndex) < tier.Divisions.size())
    league.SoftCurrencyPromotionReward =
        tier.Divisions[static_cast<std::size_t>(divisionIndex)].SoftCurrencyPromotionReward;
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
    // total counts the divisions of the tiers already passed. With tiers of 3 and 2 divisions,
    // index 4 fails 4 < 3, total becomes 3, then 4 < 5 picks the second tier at list index 1,
    // which is division 2 - 1 = 1.
    if (index < total + count)
      return MakeLeague(tiers, static_cast<std::int32_t>(t), static_cast<std::int32_t>(index - total));
    total += count;
  }
  return MakeLeague(tiers, 0, 0);
}

std::pair<DateTime, DateTime> LeaguesData::GetPeriodForTimestamp(const DateTime& timestamp) const {
  const LeagueSchedule& schedule = RemoteConfig().Schedule;
  if (schedule.Duration <= 0) return {timestamp, timestamp};
  std::int64_t t = timestamp.ToUnixTimeSeconds();
  std::int64_t offset = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  // The document's numbers may put the period outside the calendar, or
  // outside 64 bits on the way: then there are no periods, as without a duration.
  if (!__builtin_sub_overflow(t, schedule.BaseStart, &offset)) {
    // Truncating toward zero: a time before BaseStart off a boundary falls
    // in the period after the one holding it.
    std::int64_t period = offset / schedule.Duration;
    // The product cannot overflow, being no larger in magnitude than offset; the additions can.
    // With BaseStart 1000000 and Duration 604800, time 2209605 gives offset 1209605, period 2,
    // start 2209600 and an inclusive end of 2814399.
    if (!__builtin_add_overflow(schedule.BaseStart, period * schedule.Duration, &start) &&
        !__builtin_add_overflow(start, schedule.Duration - 1, &end)) {
      try {
        return {DateTime::FromUnixTimeSeconds(start), DateTime::FromUnixTimeSeconds(end)};
      } catch (const std::out_of_range&) {
      }
    }
  }
  Logger::Error("[LeaguesData] The league schedule (BaseStart {0}, Duration {1}) has no period in the calendar",
                schedule.BaseStart, schedule.Duration);
  return {timestamp, timestamp};
}

DateTime LeaguesData::GetLeagueEndDateTime() const { return GetPeriodForTimestamp(AppDateTime::UtcNow()).second; }

TimeSpan LeaguesData::GetRemainingTime() const { return GetLeagueEndDateTime() - AppDateTime::UtcNow(); }

}  // namespace cv
