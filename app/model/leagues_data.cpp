#include "app/model/leagues_data.h"

#include "app/time/app_date_time.h"

namespace cv {

void from_json(const nlohmann::json& j, LeagueSchedule& s) {
  s.BaseStart = j.value("BaseStart", s.BaseStart);
  s.Duration = j.value("Duration", s.Duration);
}

void from_json(const nlohmann::json& j, LeagueConfig& c) {
  if (auto it = j.find("Schedule"); it != j.end() && it->is_object()) it->get_to(c.Schedule);
}

std::pair<DateTime, DateTime> LeaguesData::GetPeriodForTimestamp(const DateTime& timestamp) const {
  const LeagueSchedule& schedule = RemoteConfig().Schedule;
  if (schedule.Duration <= 0) return {timestamp, timestamp};
  std::int64_t t = timestamp.ToUnixTimeSeconds();
  std::int64_t offset = t - schedule.BaseStart;
  // Floor division, so times before BaseStart fall in the earlier periods.
  std::int64_t period = offset / schedule.Duration - ((offset % schedule.Duration) < 0 ? 1 : 0);
  std::int64_t start = schedule.BaseStart + period * schedule.Duration;
  return {DateTime::FromUnixTimeSeconds(start), DateTime::FromUnixTimeSeconds(start + schedule.Duration - 1)};
}

DateTime LeaguesData::GetLeagueEndDateTime() const { return GetPeriodForTimestamp(AppDateTime::UtcNow()).second; }

}  // namespace cv
