#pragma once
// League tiers with their divisions, bonuses and schedule; the authored
// presentation of the tiers; leaderboard settings.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/config/remote_config.h"
#include "app/model/authored_lookup.h"
#include "app/model/metagame_records.h"
#include "platform/render/sprite.h"
#include "platform/scene/data_asset.h"
#include "platform/text/date_time.h"
#include "platform/text/time_span.h"

namespace cv {

struct LeagueDivisionConfig {
  std::int64_t SoftCurrencyPromotionReward = 0;
};

struct LeagueTierConfig {
  std::string Id;
  // Lowest division first.
  std::vector<LeagueDivisionConfig> Divisions;
  std::int64_t SoftCurrencyMatchBonus = 0;
};

struct LeagueSchedule {
  // Unix seconds (UTC) of the start of some league period.
  std::int64_t BaseStart = 0;
  // Seconds every period lasts.
  std::int64_t Duration = 0;
};

struct LeagueConfig {
  // Lowest tier first.
  std::vector<LeagueTierConfig> Leagues;
  LeagueSchedule Schedule;
};

class LeaguesData : public RemoteConfigurableData<LeagueConfig> {
 public:
  explicit LeaguesData(std::string configKey = "Leagues", LeagueConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  const std::vector<LeagueTierConfig>& Leagues() const { return RemoteConfig().Leagues; }

  // The league of that tier and division list index; Division counts down,
  // so the last index is division 1.
  static League MakeLeague(const std::vector<LeagueTierConfig>& tiers, std::int32_t tierIndex,
                           std::int32_t divisionIndex);
  // A division counted across the tiers from the lowest. Past the end it is
  // the lowest tier's first entry; a negative index (bad data) reads the
  // lowest league too, logged. Default league without tiers.
  League GetByIndex(std::int32_t index) const;
  // The (start, end) of the period holding the time; end is its last second.
  std::pair<DateTime, DateTime> GetPeriodForTimestamp(DateTime timestamp) const;
  DateTime GetLeagueEndDateTime() const;
  TimeSpan GetRemainingTime() const;
};

// The authored presentation of one tier.
struct LeagueData {
  std::string id;
  SpritePtr sprite;
  std::string localizationKey;
};

class LeagueCollection : public DataAsset {
 public:
  // In tier order.
  std::vector<LeagueData> leagues;
  // Entry k pictures division number k + 1.
  std::vector<SpritePtr> divisionImages;

  // False (logged) when two tiers share an id.
  bool Initialize();
  std::vector<LeagueData> Leagues() const { return leagues; }
  const LeagueData* GetById(std::string_view id) const { return leaguesDict_.Find(id); }
  // None outside 1 to the number of pictures.
  SpritePtr GetDivisionSprite(std::int32_t divisionNumber) const;

 private:
  AuthoredLookup<LeagueData> leaguesDict_;
};

struct LeaderboardConfigs {
  std::int32_t NumberOfLeadersToShow = 0;
  // A board older than this is fetched again.
  std::int32_t CacheTimeInSeconds = 0;
};

class LeaderboardData : public RemoteConfigurableData<LeaderboardConfigs> {
 public:
  explicit LeaderboardData(std::string configKey = "Leaderboard", LeaderboardConfigs authored = {})
      : RemoteConfigurableData(std::move(configKey), authored) {}
  std::int32_t LeaderboardSize() const { return RemoteConfig().NumberOfLeadersToShow; }
  std::int32_t CacheTimeInSeconds() const { return RemoteConfig().CacheTimeInSeconds; }
};

void from_json(const OrderedJson& j, LeagueDivisionConfig& c);
void from_json(const OrderedJson& j, LeagueTierConfig& c);
void from_json(const OrderedJson& j, LeagueSchedule& c);
void from_json(const OrderedJson& j, LeagueConfig& c);
void from_json(const OrderedJson& j, LeaderboardConfigs& c);

}  // namespace cv
