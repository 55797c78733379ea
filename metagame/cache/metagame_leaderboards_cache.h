#pragma once
// The last fetched leaderboard of each kind with the time it was built, so
// screens show it at once and the leaderboard requestor refetches stale ones.
#include <map>

#include "shell/config/remote_config.h"
#include "app/data/flag_collection.h"
#include "app/model/metagame_caches.h"
#include "metagame/cache/player_leaderboard.h"

namespace cv {

class MetagameLeaderboardsCache final : public IMetagameLeaderboardsCache {
 public:
  MetagameLeaderboardsCache(const RemoteConfigCollection& configCollection, FlagCollection& flagCollection)
      : configCollection_(configCollection), flagCollection_(flagCollection) {}

  // Builds the kind's model anew, replacing the previous one.
  void UpdateCache(LeaderboardType leaderboardType, const protos::PlayerLeaderboard& leaderboard);
  // Marks a held board stale without notifying; nothing for an absent kind.
  void InvalidateLeaderboard(LeaderboardType leaderboardType);

  const PlayerLeaderboard* GetLeaderboard(LeaderboardType leaderboardType) const override;
  bool IsCacheInvalidated(LeaderboardType leaderboardType) const override;

 private:
  const RemoteConfigCollection& configCollection_;
  FlagCollection& flagCollection_;
  std::map<LeaderboardType, PlayerLeaderboard> leaderboards_;
};

}  // namespace cv
