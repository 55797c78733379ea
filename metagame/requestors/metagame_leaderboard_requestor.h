#pragma once
// Fetches the global, regional and league leaderboards into the
// leaderboards cache, when asked and on the metagame tick for each board the
// cache marks stale. Per board:
//
//   idle --(fetch)--> fetching --(answer)--> idle
//                              --(error n in a row)--> pausing 2n s --> idle
// A fetch while fetching or pausing returns at once, calling nobody.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/model/metagame_caches.h"
#include "leaderboard.pb.h"
#include "metagame/requestors/metagame_requestor.h"
#include "platform/text/date_time.h"

namespace cv {

class MetagameLeaderboardsCache;

class MetagameLeaderboardRequestor final : public IMetagameLeaderboardRequestor, public MetagameTickRequestor {
 public:
  using LeaderboardSuccess = std::function<void(protos::PlayerLeaderboard)>;
  // Seconds of pause per consecutive failure.
  static constexpr double PauseSecondsPerFailure = 2.0;

  MetagameLeaderboardRequestor(std::shared_ptr<IMetagameClient> client,
                               std::shared_ptr<MetagameLeaderboardsCache> leaderboards, TickSystem* tickSystem);

  void GetGlobalPlayerLeaderboard(LeaderboardSuccess success, RequestorFailure failure);
  void GetRegionalPlayerLeaderboard(LeaderboardSuccess success, RequestorFailure failure);
  void GetLeagueLeaderboard(LeaderboardSuccess success, RequestorFailure failure);
  // The board of that kind, for callers that only wait for the cache.
  void RequestLeaderboard(LeaderboardType type) override { Fetch(type, {}, {}); }

 protected:
  void OnTick() override;

 private:
  struct Board {
    bool locked = false;
    // Set while the pause after a failure runs; the lock lifts at releaseAt.
    bool pausing = false;
    DateTime releaseAt;
    std::int32_t failures = 0;
  };
  void Fetch(LeaderboardType type, LeaderboardSuccess success, RequestorFailure failure);
  Board& BoardOf(LeaderboardType type) { return boards_[static_cast<std::size_t>(type)]; }

  std::shared_ptr<MetagameLeaderboardsCache> leaderboards_;
  std::array<Board, 3> boards_;
};

}  // namespace cv
