#pragma once
// The league periods of the remote configuration: every period lasts
// `Duration` seconds, and one of them starts at `BaseStart` (Unix seconds,
// UTC). Only the schedule is read here; the tier ladder belongs with the
// metagame's league records.
#include <cstdint>
#include <utility>

#include "app/config/remote_config.h"
#include "platform/files/json.h"
#include "platform/text/date_time.h"

namespace cv {

struct LeagueSchedule {
  std::int64_t BaseStart = 0;
  std::int64_t Duration = 0;
  friend void from_json(const nlohmann::json& j, LeagueSchedule& s);
};

struct LeagueConfig {
  LeagueSchedule Schedule;
  friend void from_json(const nlohmann::json& j, LeagueConfig& c);
};

class LeaguesData : public RemoteConfigurableData<LeagueConfig> {
 public:
  explicit LeaguesData(std::string configKey = "Leagues", LeagueConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}

  // First and last second of the period that contains `timestamp`. Without a
  // positive duration there are no periods: the timestamp itself.
  std::pair<DateTime, DateTime> GetPeriodForTimestamp(const DateTime& timestamp) const;
  // The end of the period that holds the trusted present.
  DateTime GetLeagueEndDateTime() const;
};

}  // namespace cv
