#pragma once
// The league tiers with their divisions and bonuses, and the league periods:
// every period lasts `Duration` seconds, and one of them starts at
// `BaseStart` (Unix seconds, UTC).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/config/remote_config.h"
#include "app/model/metagame_records.h"
#include "platform/files/json.h"
#include "platform/text/date_time.h"
#include "platform/text/time_span.h"

namespace cv {

struct LeagueSchedule {
  std::int64_t BaseStart = 0;
  std::int64_t Duration = 0;
};

struct LeagueDivisionConfig {
  std::int64_t SoftCurrencyPromotionReward = 0;
};

struct LeagueTierConfig {
  std::string Id;
  // Lowest division first.
  std::vector<LeagueDivisionConfig> Divisions{};
  // Soft currency added to each match's reward in this tier.
  std::int64_t SoftCurrencyMatchBonus = 0;
};

struct LeagueConfig {
  LeagueSchedule Schedule;
  // Lowest tier first.
  std::vector<LeagueTierConfig> Leagues{};
};

void from_json(const OrderedJson& j, LeagueSchedule& s);
void from_json(const OrderedJson& j, LeagueDivisionConfig& c);
void from_json(const OrderedJson& j, LeagueTierConfig& c);
void from_json(const OrderedJson& j, LeagueConfig& c);

class LeaguesData : public RemoteConfigurableData<LeagueConfig> {
 public:
  explicit LeaguesData(std::string configKey = "Leagues", LeagueConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}

  const std::vector<LeagueTierConfig>& Leagues() const { return RemoteConfig().Leagues; }

  // The league of that tier and division list index; Division counts down,
  // so the last index is division 1, the best of the tier.
  static League MakeLeague(const std::vector<LeagueTierConfig>& tiers, std::int32_t tierIndex,
                           std::int32_t divisionIndex);
  // A division counted across the tiers from the lowest. Past the end it is
  // the lowest tier's first entry; a negative index (bad data) reads the
  // lowest league too, logged. A default league without tiers.
  League GetByIndex(std::int32_t index) const;

  // First and last second of the period that contains `timestamp`. Without a
  // positive duration there are no periods: the timestamp itself.
  std::pair<DateTime, DateTime> GetPeriodForTimestamp(const DateTime& timestamp) const;
  // The end of the period that holds the trusted present.
  DateTime GetLeagueEndDateTime() const;
  TimeSpan GetRemainingTime() const;
};

}  // namespace cv
