/*
 * Keeps one built leaderboard model per kind and judges when it has grown too old. UpdateCache
 * turns a received message into a model, using the configured ranks and the flags, then notifies
 * observers. Age is measured from the model's RequestedAt, which InvalidateLeaderboard sets back
 * to the earliest date so that the next staleness check reports true.
 */
#include "metagame/cache/metagame_leaderboards_cache.h"

#include "app/time/app_date_time.h"
#include "metagame/data/league_data.h"

namespace cv {

void MetagameLeaderboardsCache::UpdateCache(LeaderboardType leaderboardType,
                                            const protos::PlayerLeaderboard& leaderboard) {
  static const RankData noRanks;
  const RankData* ranks = configCollection_.Ranks();
  leaderboards_.insert_or_assign(leaderboardType,
                                 PlayerLeaderboard(leaderboard, flagCollection_, ranks ? *ranks : noRanks));
  NotifyObservers();
}

void MetagameLeaderboardsCache::InvalidateLeaderboard(LeaderboardType leaderboardType) {
  auto it = leaderboards_.find(leaderboardType);
  if (it != leaderboards_.end()) it->second.RequestedAt = DateTime::MinValue();
}

const PlayerLeaderboard* MetagameLeaderboardsCache::GetLeaderboard(LeaderboardType leaderboardType) const {
  auto it = leaderboards_.find(leaderboardType);
  return it == leaderboards_.end() ? nullptr : &it->second;
}

bool MetagameLeaderboardsCache::IsCacheInvalidated(LeaderboardType leaderboardType) const {
  const PlayerLeaderboard* board = GetLeaderboard(leaderboardType);
  // An absent board does not count as stale, so a caller has to test GetLeaderboard for null to
  // learn that nothing was fetched yet.
  if (!board) return false;
  const LeaderboardData* data = configCollection_.Leaderboard();
  const std::int64_t cacheTicks = (data ? data->CacheTimeInSeconds() : 0) * TimeSpan::TicksPerSecond;
  return (AppDateTime::UtcNow() - board->RequestedAt).Ticks() > cacheTicks;
}

}  // namespace cv
