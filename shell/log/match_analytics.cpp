/*
 * Turns the events of a match into a name and an ordered list of text pairs, and hands them to one
 * sink shared by the whole process. Each event method converts its values to text and passes them
 * to Send, which calls the sink directly on the caller's thread. Nothing is queued, so an event
 * raised before Install is lost rather than delivered later. The slot has no lock, so Install must
 * not overlap an event call.
 */
#include "shell/log/match_analytics.h"

#include <cmath>

#include "platform/text/format.h"

namespace cv {

namespace {
// A local static is built on first use, so the slot is ready even for a caller that runs during
// static initialization. It starts out empty.
MatchAnalytics::Sink& InstalledSink() {
  static MatchAnalytics::Sink sink;
  return sink;
}
std::string Bool(bool v) { return v ? "true" : "false"; }
}  // namespace

// Replaces the earlier sink, so there is one receiver at a time; an empty function turns delivery
// off again.
void MatchAnalytics::Install(Sink sink) { InstalledSink() = std::move(sink); }

void MatchAnalytics::Send(const std::string& name, const Parameters& parameters) {
  // Calling an empty std::function throws std::bad_function_call, so the test keeps events
  // harmless while no sink is set.
  if (InstalledSink()) InstalledSink()(name, parameters);
}

void MatchAnalytics::MatchStarted(const std::string& interactionId, bool isOnline, const std::string& region,
                                  const std::string& team, const std::string& countryCode) {
  Send("MatchStarted", {{"InteractionId", interactionId},
                        {"IsOnline", Bool(isOnline)},
                        {"Region", region},
                        {"Team", team},
                        {"CountryCode", countryCode}});
}

void MatchAnalytics::MatchConnectError(const std::string& interactionId, const std::string& host, std::int32_t port) {
  Send("MatchConnectionError", {{"InteractionId", interactionId}, {"Address", Format("{0}:{1}", host, port)}});
}

void MatchAnalytics::MatchStatus(const std::string& interactionId, float pingAverage, float fpsAverage,
                                 const std::string& team) {
  // Seconds become whole milliseconds, rounded to the nearest: 0.0456 gives 46, where a plain cast
  // would cut it to 45.
  const auto ms = static_cast<std::int64_t>(std::lround(pingAverage * 1000.0f));
  Send("MatchStatus", {{"InteractionId", interactionId},
                       {"PingAverage", Format("{0}ms", ms)},
                       {"FpsAverage", Format("{0}", fpsAverage)},
                       {"Team", team}});
}

void MatchAnalytics::PlayerDisconnectedDuringMatch(const std::string& interactionId) {
  Send("PlayerDisconnectedDuringMatch", {{"InteractionId", interactionId}});
}

void MatchAnalytics::MatchResults(const std::string& interactionId, const Results& r) {
  Parameters p{{"InteractionId", interactionId},
               {"IsOnline", Bool(r.isOnline)},
               {"Team", r.team},
               {"HasWon", Bool(r.hasWon)},
               {"PlayerScore", Format("{0}", r.playerScore)},
               {"DidFirstKill", Bool(r.didFirstKill)},
               {"JetsDestroyed", Format("{0}", r.jetsDestroyed)},
               {"Deaths", Format("{0}", r.deaths)},
               {"TargetsDestroyed", Format("{0}", r.targetsDestroyed)},
               {"MaxStreak", Format("{0}", r.maxStreak)},
               {"Assists", Format("{0}", r.assists)},
               {"InstantRespawns", Format("{0}", r.instantRespawns)}};
  // One further pair per consumable, so the list has no fixed length: an id "flare" with count 2
  // adds "Used_flare" = "2". The map iterates in key order, which keeps the pairs in the same
  // order for the same ids.
  for (const auto& [id, count] : r.usedConsumables) p.emplace_back("Used_" + id, Format("{0}", count));
  Send("MatchResults", p);
}

void MatchAnalytics::RankUp(const std::string& rankId, std::int64_t playerScore, std::int32_t totalBattles) {
  Send("PlayerRankUp", {{"RankId", rankId},
                        {"PlayerScore", Format("{0}", playerScore)},
                        {"TotalBattles", Format("{0}", totalBattles)}});
}

void MatchAnalytics::InstantRespawn(const std::string& interactionId, std::int64_t price, const std::string& currency,
                                    std::int64_t playerCurrencyBeforePurchase, std::int32_t matchTimeLeftSeconds) {
  Send("InstantRespawn", {{"InteractionId", interactionId},
                          {"Price", Format("{0}", price)},
                          {"Currency", currency},
                          {"PlayerCurrencyBeforePurchase", Format("{0}", playerCurrencyBeforePurchase)},
                          {"MatchTimeLeftSeconds", Format("{0}", matchTimeLeftSeconds)}});
}

void MatchAnalytics::ReceivedLootbox(const std::string& qualityId) {
  // The event goes out under a name that differs from the method's, so look for this string when
  // tracing it at the receiver.
  Send("LootboxInstantOpenPurchase", {{"QualityId", qualityId}});
}

}  // namespace cv
