/*
 * Copies a backend leaderboard page into entries whose flag and rank are already looked up, then
 * orders the leaders by position.
 */
#include "metagame/cache/player_leaderboard.h"

#include <algorithm>

#include "app/time/app_date_time.h"

namespace cv {

PlayerEntry::PlayerEntry(const protos::PlayerEntry& entry, FlagCollection& flagCollection, const RankData& rankData)
    : Id(entry.playerid()),
      Name(entry.name()),
      Flag(flagCollection.GetByCountryCode(entry.countrycode())),
      Position(entry.position()),
      Score(entry.score()),
      ClanTag(entry.clantag()) {
  // The rank is copied into the entry, while Flag stays a pointer.
  if (const cv::Rank* rank = rankData.GetByXp(entry.xp())) Rank = *rank;
}

PlayerLeaderboard::PlayerLeaderboard(const protos::PlayerLeaderboard& leaderboard, FlagCollection& flagCollection,
                                     const RankData& rankData)
    : Player(leaderboard.player(), flagCollection, rankData), RequestedAt(AppDateTime::UtcNow()) {
  Leaders.reserve(leaderboard.leaders_size());
  for (const protos::PlayerEntry& entry : leaderboard.leaders()) Leaders.emplace_back(entry, flagCollection, rankData);
  // Positions 2, 1, 2 become 1, 2, 2; std::sort would not promise to keep the two equal entries in
  // received order.
  std::stable_sort(Leaders.begin(), Leaders.end(),
                   [](const PlayerEntry& a, const PlayerEntry& b) { return a.Position < b.Position; });
}

}  // namespace cv
