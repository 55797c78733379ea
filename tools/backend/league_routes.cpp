// The leaderboards, read from the records through their indexes, and the
// league's news for the device.
#include "shell/log/logger.h"
#include "get_league_info.pb.h"
#include "leaderboard.pb.h"
#include "metagame/client/backend_routes.h"
#include "tools/backend/game_backend.h"

namespace cv {

namespace {

void FillEntry(protos::PlayerEntry& entry, const BoardEntry& from) {
  entry.set_position(from.position);
  entry.set_score(from.xp);
  entry.set_xp(from.xp);
  entry.set_name(from.name);
  entry.set_countrycode(from.flagId);
  entry.set_playerid(from.id);
}

}  // namespace

void GameBackend::ServeLeagues() {
  server_->On(BackendRoutes::LeaguesGetLeagueInfo, [this](const FrameworkRequest& r) { return GetLeagueInfo(r); });
  server_->On(BackendRoutes::LeaderboardGetGlobalPlayerLeaderboard,
              [this](const FrameworkRequest& r) { return GetLeaderboard(r, RecordsStore::Board::Global); });
  server_->On(BackendRoutes::LeaderboardGetRegionalPlayerLeaderboard,
              [this](const FrameworkRequest& r) { return GetLeaderboard(r, RecordsStore::Board::Regional); });
  server_->On(BackendRoutes::LeaderboardGetLeagueLeaderboard,
              [this](const FrameworkRequest& r) { return GetLeaderboard(r, RecordsStore::Board::League); });
}

FrameworkReply GameBackend::GetLeaderboard(const FrameworkRequest& request, RecordsStore::Board board) {
  std::string playerId;
  {
    std::lock_guard lock(mutex_);
    playerId = LoggedIn(request.connection);
  }
  if (playerId.empty()) return FrameworkReply::Error(kBadCredentialsCode, "Not logged in");
  protos::PlayerLeaderboard response;
  bool found = false;
  const bool read = records_.Read([&](RecordsStore::Records& r) {
    const std::optional<PlayerRecord> record = r.Player(playerId);
    if (!record) return;
    found = true;
    const std::string filter = board == RecordsStore::Board::Regional ? record->flagId
                               : board == RecordsStore::Board::League ? std::to_string(record->leagueIndex)
                                                                      : std::string();
    for (const BoardEntry& leader : r.Leaders(board, filter, leadersShown_)) FillEntry(*response.add_leaders(), leader);
    FillEntry(*response.mutable_player(),
              {record->id, record->name, record->flagId, record->xp,
               r.PositionOf(board, filter, record->xp, record->id)});
  });
  if (!read) return FrameworkReply::Error(kStorageCode, "The records could not be read");
  if (!found) return FrameworkReply::Error(kNotFoundCode, "No such player");
  return FrameworkReply::AnswerWith(response);
}

FrameworkReply GameBackend::GetLeagueInfo(const FrameworkRequest& request) {
  {
    std::lock_guard lock(mutex_);
    if (LoggedIn(request.connection).empty()) return FrameworkReply::Error(kBadCredentialsCode, "Not logged in");
  }
  // No period's end is booked yet: nothing to deliver, the result left out.
  return FrameworkReply::AnswerWith(protos::GetLeagueInfoResponse());
}

}  // namespace cv
