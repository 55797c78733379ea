// The leaderboards, read from the records through their indexes, and the
// leagues: the data set's `Leagues` schedule cuts time into periods, and the
// first request after a period's end books it for every player, one
// transaction. Within each league index the players are ranked by the xp the
// period gave them: the best third (rounded up) of those who gained any moves
// up a division, with that division's promotion reward in soft currency; the
// last third (rounded down) of those behind the best moves down, never below
// the lowest; a league where nobody played stays as it is. Each player then
// has the result, which the device reads once ("getLeagueInfo", or the login
// when the league changed).
#include <algorithm>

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

std::optional<std::int64_t> GameBackend::LeaguePeriodOf(std::int64_t now) const {
  const LeagueSchedule& schedule = store_->leagues.RemoteConfig().Schedule;
  if (schedule.Duration <= 0 || store_->leagues.Leagues().empty()) return std::nullopt;
  // Whole periods, counted down as well as up from the base.
  const std::int64_t since = now - schedule.BaseStart;
  return since >= 0 ? since / schedule.Duration : -((-since + schedule.Duration - 1) / schedule.Duration);
}

bool GameBackend::CloseLeaguePeriods(std::int64_t now) {
  const std::optional<std::int64_t> open = LeaguePeriodOf(now);
  if (!open || leagueClosed_.load() >= *open - 1) return false;
  std::int32_t divisions = 0;
  for (const LeagueTierConfig& tier : store_->leagues.Leagues()) divisions += static_cast<std::int32_t>(tier.Divisions.size());
  std::int64_t closed = 0;
  std::int64_t booked = 0;
  const bool committed = records_.Write([&](RecordsStore::Records& r) {
    booked = 0;
    const std::optional<std::int64_t> last = r.Meta("league_closed");
    closed = *open - 1;
    // New records begin with the period they are made in.
    if (!last) {
      r.SetMeta("league_closed", closed);
      return true;
    }
    // Only the first period ended since moves anyone: the gains start again
    // with it, so those after it would find nothing gained and move no one.
    booked = std::max<std::int64_t>(closed - *last, 0);
    if (booked > 0) {
      const std::vector<LeagueStanding> standings = r.LeagueStandings();
      for (std::size_t first = 0; first < standings.size();) {
        std::size_t end = first;
        while (end < standings.size() && standings[end].leagueIndex == standings[first].leagueIndex) ++end;
        const std::size_t count = end - first;
        const std::int64_t best = standings[first].gain;
        for (std::size_t at = first; at < end; ++at) {
          const LeagueStanding& standing = standings[at];
          const std::size_t place = at - first;
          std::int32_t index = std::clamp(standing.leagueIndex, 0, std::max(divisions - 1, 0));
          std::int64_t reward = 0;
          if (standing.gain > 0 && place < (count + 2) / 3 && index + 1 < divisions) {
            ++index;
            reward = std::max<std::int64_t>(store_->leagues.GetByIndex(index).SoftCurrencyPromotionReward, 0);
          } else if (standing.gain < best && place >= count - count / 3 && index > 0) {
            --index;
          }
          r.BookLeagueResult(standing.id, index, reward);
        }
        first = end;
      }
    }
    r.SetMeta("league_closed", closed);
    return true;
  });
  if (!committed) {
    Logger::Error("[GameBackend] The league periods up to {0} could not be booked; tried again on the next request",
                  closed);
    return false;
  }
  leagueClosed_.store(closed);
  if (booked > 0) Say("league periods booked " + std::to_string(booked) + ", up to " + std::to_string(closed));
  return booked > 0;
}

FrameworkReply GameBackend::GetLeagueInfo(const FrameworkRequest& request) {
  CloseLeaguePeriods(Now());
  protos::GetLeagueInfoResponse response;
  return ChangePlayer(
      request, "getLeagueInfo",
      [&](PlayerRecord& record, RecordsStore::Records&) -> std::optional<Refusal> {
        // Delivered once with its rewards (the device books them); none while no period closed since.
        response.Clear();
        if (record.leagueResult != LeagueResultState::Unseen) return std::nullopt;
        protos::LeagueProgressResult* result = response.mutable_result();
        result->set_currentleagueindex(record.leagueIndex);
        result->set_previousleagueindex(record.leaguePreviousIndex);
        if (record.leagueRewardSoft > 0) result->mutable_rewards()->mutable_rewards()->set_soft(record.leagueRewardSoft);
        record.leagueResult = LeagueResultState::Seen;
        return std::nullopt;
      },
      [&](const PlayerRecord&) { return FrameworkReply::AnswerWith(response); });
}

}  // namespace cv
