/*
 * Turns match and player events into a name with text parameters and hands them to one installed
 * sink. Each event method builds its whole parameter list and passes it to Send, which drops the
 * event when no sink is installed, so callers need no check of their own. Ping and frame-rate
 * averages are formatted for the device's culture, while the other numbers go through a plain
 * "{0}" without a grouping pattern.
 */
#include "app/log/match_analytics.h"

#include <cmath>

#include "app/settings/settings.h"
#include "platform/device/device_info.h"
#include "platform/text/format.h"
#include "platform/text/number_format.h"

namespace cv {

namespace {
MatchAnalytics::Sink& InstalledSink() {
  static MatchAnalytics::Sink sink;
  return sink;
}
// The catalogue writes truth values capitalised.
std::string Bool(bool v) { return v ? "True" : "False"; }
std::string OnlineOrOffline(bool isOnline) { return isOnline ? "online" : "offline"; }
// Grouped digits in the device's number format.
std::string DeviceGroupedNumber(double value, const char* pattern) {
  const DeviceInfoValues& device = DeviceInfo::Current();
  // Both codes are needed to form a culture name: "de" and "DE" give "de-DE", while a missing one
  // gives "en-US".
  const std::string culture = device.languageCode.empty() || device.regionCode.empty()
                                  ? std::string("en-US")
                                  : device.languageCode + "-" + device.regionCode;
  try {
    // A device can report a language and region pair that the formatter rejects with an exception.
    // The number is then written in the en-US form, so the event still goes out.
    return FormatNumber(FormatArg(value), pattern, culture);
  } catch (const std::exception&) {
    return FormatNumber(FormatArg(value), pattern, "en-US");
  }
}
}  // namespace

// A later call replaces the earlier sink, and an empty one switches sending off.
void MatchAnalytics::Install(Sink sink) { InstalledSink() = std::move(sink); }

void MatchAnalytics::Send(const std::string& name, const Parameters& parameters) {
  if (InstalledSink()) InstalledSink()(name, parameters);
}

void MatchAnalytics::MatchStarted(const std::string& interactionId, bool isOnline, const std::string& region,
                                  const std::string& team, const std::string& countryCode) {
  // The control settings are read at the moment of the call, so the event shows what was set then.
  // A scheme other than Hybrid is reported as "Basic".
  Send("MatchStarted", {{"InteractionId", interactionId},
                        {"Type", OnlineOrOffline(isOnline)},
                        {"PlayerTeam", team},
                        {"ControlType", Settings::DefaultControlScheme == ControlScheme::Hybrid ? "Hybrid" : "Basic"},
                        {"InvertedAxis", Bool(Settings::InvertYAxis)},
                        {"SpringThrottle", Bool(Settings::SpringThrustLever)},
                        {"GameServerRegion", region},
                        {"PlayerLocale", countryCode}});
}

void MatchAnalytics::MatchConnectError(const std::string& interactionId, const std::string& host, std::int32_t port) {
  Send("MatchConnectionError", {{"InteractionId", interactionId}, {"Address", Format("{0}:{1}", host, port)}});
}

void MatchAnalytics::MatchStatus(const std::string& interactionId, float pingAverage, float fpsAverage,
                                 const std::string& team) {
  // The average comes in seconds and is rounded to whole milliseconds before formatting: 0.0456
  // becomes 46 and is sent as "46ms". With en-US, 1.234 becomes "1,234ms", so a reader of this
  // value must allow for group separators, which vary with the device.
  const auto ms = static_cast<double>(std::lround(pingAverage * 1000.0f));
  Send("MatchStatus", {{"InteractionId", interactionId},
                       {"PingAverage", DeviceGroupedNumber(ms, "N0") + "ms"},
                       {"FPSAverage", DeviceGroupedNumber(fpsAverage, "N2")},
                       {"PlayerTeam", team}});
}

void MatchAnalytics::PlayerDisconnectedDuringMatch(const std::string& interactionId) {
  Send("PlayerDisconnectedDuringMatch", {{"InteractionId", interactionId}});
}

void MatchAnalytics::MatchResults(const std::string& interactionId, const Results& r) {
  // Each entry is written as id:count with a closing bar, and the last bar is then removed: a used
  // twice and b once give "a:2|b:1|" and then "a:2|b:1". The emptiness check is needed because
  // pop_back on an empty string is undefined. With nothing used, the parameter is still sent, as
  // empty text.
  std::string used;
  for (const auto& [id, count] : r.usedConsumables) used += Format("{0}:{1}|", id, count);
  if (!used.empty()) used.pop_back();
  Send("MatchResults", {{"InteractionId", interactionId},
                        {"Type", OnlineOrOffline(r.isOnline)},
                        {"PlayerTeam", r.team},
                        {"PlayerWon", Bool(r.hasWon)},
                        {"PlayerScore", Format("{0}", r.playerScore)},
                        {"ScoredFirstKill", Bool(r.didFirstKill)},
                        {"Kills", Format("{0}", r.jetsDestroyed)},
                        {"Deaths", Format("{0}", r.deaths)},
                        {"TargetsDestroyed", Format("{0}", r.targetsDestroyed)},
                        {"MaxStreak", Format("{0}", r.maxStreak)},
                        {"KillAssists", Format("{0}", r.assists)},
                        {"UsedConsumables", used},
                        {"TotalInstantRespawns", Format("{0}", r.instantRespawns)}});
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
                          {"MatchTimeLeftInSeconds", Format("{0}", matchTimeLeftSeconds)}});
}

void MatchAnalytics::ReceivedLootbox(const std::string& qualityId) {
  Send("LootboxInstantOpenPurchase", {{"QualityId", qualityId}});
}

}  // namespace cv
