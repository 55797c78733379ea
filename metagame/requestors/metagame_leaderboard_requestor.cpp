/*
 * Keeps one small state record per leaderboard kind and runs the public getters and the tick
 * through Fetch, which sends the request and files the answer in the leaderboards cache. The
 * record's lock stays set from the send until an answer, or after an error until the pause is
 * over. Boards do not block each other, since each kind has its own record.
 */
#include "metagame/requestors/metagame_leaderboard_requestor.h"

#include "app/time/app_date_time.h"
#include "base.pb.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/client/backend_routes.h"

namespace cv {
namespace {

const char* RouteOf(LeaderboardType type) {
  switch (type) {
    case LeaderboardType::Global: return BackendRoutes::LeaderboardGetGlobalPlayerLeaderboard;
    case LeaderboardType::Regional: return BackendRoutes::LeaderboardGetRegionalPlayerLeaderboard;
    // League leaves the switch for the final return, which also gives the function a result for a
    // value outside the enum.
    case LeaderboardType::League: break;
  }
  return BackendRoutes::LeaderboardGetLeagueLeaderboard;
}

}  // namespace

MetagameLeaderboardRequestor::MetagameLeaderboardRequestor(std::shared_ptr<IMetagameClient> client,
                                                           std::shared_ptr<MetagameLeaderboardsCache> leaderboards,
                                                           TickSystem* tickSystem)
    : MetagameTickRequestor(std::move(client), tickSystem), leaderboards_(std::move(leaderboards)) {}

void MetagameLeaderboardRequestor::GetGlobalPlayerLeaderboard(LeaderboardSuccess success, RequestorFailure failure) {
  Fetch(LeaderboardType::Global, std::move(success), std::move(failure));
}

void MetagameLeaderboardRequestor::GetRegionalPlayerLeaderboard(LeaderboardSuccess success,
                                                                RequestorFailure failure) {
  Fetch(LeaderboardType::Regional, std::move(success), std::move(failure));
}

void MetagameLeaderboardRequestor::GetLeagueLeaderboard(LeaderboardSuccess success, RequestorFailure failure) {
  Fetch(LeaderboardType::League, std::move(success), std::move(failure));
}

void MetagameLeaderboardRequestor::Fetch(LeaderboardType type, LeaderboardSuccess success,
                                         RequestorFailure failure) {
  Board& board = BoardOf(type);
  // No timer lifts a pause: the first Fetch at or after releaseAt clears both flags and goes on to
  // send. While a request is in flight pausing is false, so elapsed time alone cannot unlock the
  // board.
  if (board.locked && board.pausing && AppDateTime::UtcNow() >= board.releaseAt) board.locked = board.pausing = false;
  if (board.locked) return;
  board.locked = true;
  Send<protos::PlayerLeaderboard>(
      RouteOf(type), protos::Response(),
      [this, type, success](protos::PlayerLeaderboard leaderboard) {
        Board& answered = BoardOf(type);
        answered.locked = false;
        answered.failures = 0;
        // The cache is filled before the caller hears of success, so a callback can already read
        // the new board there.
        leaderboards_->UpdateCache(type, leaderboard);
        Succeed(success, std::move(leaderboard));
      },
      std::move(failure),
      [this, type] {
        Board& failed = BoardOf(type);
        // The lock stays set here and only gains an end time. A third failure in a row gives 2.0 *
        // 3 = 6 seconds, counted from the error, not from the send.
        ++failed.failures;
        failed.pausing = true;
        failed.releaseAt = AppDateTime::UtcNow().AddSeconds(PauseSecondsPerFailure * failed.failures);
      });
}

void MetagameLeaderboardRequestor::OnTick() {
  for (LeaderboardType type : {LeaderboardType::Global, LeaderboardType::Regional, LeaderboardType::League})
    if (leaderboards_->IsCacheInvalidated(type)) Fetch(type, {}, {});
}

}  // namespace cv
