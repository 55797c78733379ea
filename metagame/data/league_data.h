#pragma once
// Leaderboard settings (the league tiers, LeaguesData, and their pictures,
// LeagueCollection, sit with the app shell).
#include <cstdint>
#include <string>

#include "shell/config/remote_config.h"

namespace cv {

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

void from_json(const OrderedJson& j, LeaderboardConfigs& c);

}  // namespace cv
