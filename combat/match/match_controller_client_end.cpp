// MatchControllerClient, the end of a match and its results: the server's
// "matchEnded" checked and applied once its events have been, and the own
// seat's result with its analytics.
#include "combat/match/match_controller_client.h"

#include <limits>

#include "shell/log/logger.h"
#include "shell/log/match_analytics.h"
#include "combat/jets/jet_system.h"
#include "combat/match/score_component.h"
#include "combat/match/score_line.h"
#include "match/net/net_time.h"

namespace cv {

// Keeps the first end that passes the checks and ignores later ones. Nothing is stored until the
// whole message has been checked, so a dropped one leaves no trace and a good one can still
// follow. Update applies the stored end once ServerEndDue agrees.
void MatchControllerClient::HandleMatchEnded(std::int32_t tick, MatchEndedArgs args) {
  if (serverEnd_) return;
  const auto winner = static_cast<Team>(args.winner);
  // The cast accepts any number from the message, so only the two teams that can win are let
  // through; Team::None is dropped as well.
  if (winner != Team::Attacker && winner != Team::Defender) {
    Logger::Error("[MatchControllerClient] \"matchEnded\" names no team ({0}): dropped", args.winner);
    return;
  }
  if (args.eventCount < 0) {
    Logger::Error("[MatchControllerClient] \"matchEnded\" counts {0} match events: dropped", args.eventCount);
    return;
  }
  // Seat i is later written to jet i, so the sizes have to match exactly. Without match data the
  // roster counts as empty.
  const int rosterSize = matchData ? matchData->matchInfo.players_size() : 0;
  if (static_cast<int>(args.seats.size()) != rosterSize) {
    Logger::Error("[MatchControllerClient] \"matchEnded\" has {0} seats for a roster of {1}: dropped",
                  static_cast<int>(args.seats.size()), rosterSize);
    return;
  }
  // The counters feed the result's arithmetic: none may be negative, or so
  // large that the experience gained overflows.
  constexpr std::int32_t maxCounter = 100000;
  for (std::size_t i = 0; i < args.seats.size(); ++i) {
    const ScoreCounters& c = args.seats[i].counters;
    // Both bounds pass: 0 and 100000 are kept, while 100001 or -1 in one seat drops the whole
    // message.
    for (std::int32_t value : {c.assists, c.deaths, c.kills, c.objectives, c.targets, c.MaxStreak, c.Streak})
      if (value < 0 || value > maxCounter) {
        Logger::Error("[MatchControllerClient] \"matchEnded\" carries a counter of {0} for seat {1}: dropped", value,
                      static_cast<int>(i));
        return;
      }
  }
  // Moved only after the last check, because the checks and their log lines still read args.
  serverEnd_ = std::move(args);
  serverEndTick_ = tick + EventDelay;
}

// Call it only with serverEnd_ set. With a due tick of 516 and a count of 12, twelve received
// events give true at 516; with eleven it holds out until 516 + MissingEventsGrace, then logs the
// gap and gives way.
bool MatchControllerClient::ServerEndDue() const {
  if (NetTime::tick < serverEndTick_) return false;
  if (receivedEvents_ >= serverEnd_->eventCount) return true;
  // Reliable events still missing this long after the end will not come.
  if (NetTime::tick < serverEndTick_ + MissingEventsGrace) return false;
  Logger::Error("[MatchControllerClient] {0} of the server's {1} match events never came: its scoreboard stands",
                serverEnd_->eventCount - receivedEvents_, serverEnd_->eventCount);
  return true;
}

void MatchControllerClient::EndWithServersScoreboard() {
  // Runs what is still queued whatever its tick, so the kill feed is complete before the results
  // appear.
  events.RunDue(std::numeric_limits<std::int32_t>::max() - 1);
  if (status_ != MatchStatus::Ongoing) return;
  const std::vector<SeatScoreArgs>& seats = serverEnd_->seats;
  // The server's counters replace this device's own. They are set after the events, which would
  // otherwise score on top of them, and before EndMatch, which builds the result from the jet.
  for (std::size_t i = 0; i < seats.size(); ++i)
    if (ScoreComponent* score = Match::ScoreOf(GetJet(static_cast<std::int32_t>(i)))) score->SetCounters(seats[i].counters);
  EndMatch(static_cast<Team>(serverEnd_->winner));
}

// Done comes first: Update then leaves the match alone, and a connection lost from here on is not
// reported as lost during play. One result serves both the analytics and the listeners, so the two
// agree.
void MatchControllerClient::EndMatch(Team winner) {
  status_ = MatchStatus::Done;
  JetSystemsController* own = playerJet.Get();
  const ScoreComponent* score = Match::ScoreOf(own);
  protos::EndMatchPlayerInfo result = BuildSeatResult(winner, own, CountConvoyRemains(ships), scores);
  result.set_id(player_.playerId);
  MatchAnalytics::Results r;
  r.isOnline = Online();
  r.team = TeamName(OwnTeam());
  r.hasWon = result.haswon();
  r.playerScore = result.xpgain();
  // Without a score component the figures keep their defaults, and the results are still sent.
  if (score) {
    r.didFirstKill = score->firstKill;
    r.jetsDestroyed = score->Kills();
    r.deaths = score->Deaths();
    r.targetsDestroyed = score->Targets();
    r.maxStreak = score->MaxStreak();
    r.assists = score->Assists();
  }
  r.instantRespawns = instantRespawnCount;
  for (const auto& [id, count] : result.usedconsumables()) r.usedConsumables[id] = count;
  MatchAnalytics::MatchResults(analyticsInteractionId_, r);
  // Raised last, so nothing of this method is left to run if a listener takes the match down.
  OnMatchEnded.Raise(winner, result);
}

}  // namespace cv
