#pragma once
// The presentation model of one leaderboard page, built from the backend's
// page with the flags and the rank ladder; the leaderboard screens, the
// hangar's podium and the profile read it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/data/flag_collection.h"
#include "app/model/game_data.h"
#include "leaderboard.pb.h"
#include "platform/text/date_time.h"

namespace cv {

struct PlayerEntry {
  std::string Id;
  std::string Name;
  // A random flag for an empty code, the "default" flag for an unknown one.
  const FlagData* Flag = nullptr;
  std::int64_t Position = 0;
  std::int64_t Score = 0;
  // The rank of the entry's XP; none below the ladder's first rank.
  std::optional<cv::Rank> Rank;
  // Without brackets.
  std::string ClanTag;

  PlayerEntry() = default;
  PlayerEntry(const protos::PlayerEntry& entry, FlagCollection& flagCollection, const RankData& rankData);
};

class PlayerLeaderboard {
 public:
  // Leaders by position ascending, equal positions in received order;
  // RequestedAt is now (trusted clock).
  PlayerLeaderboard(const protos::PlayerLeaderboard& leaderboard, FlagCollection& flagCollection,
                    const RankData& rankData);

  std::vector<PlayerEntry> Leaders;
  // The local player's own row.
  PlayerEntry Player;
  // When the model was built; the cache sets the minimum instant to mark it stale.
  DateTime RequestedAt;
};

}  // namespace cv
