#pragma once
// The analytics events of a match. Their delivery belongs to the analytics
// module, which installs a sink here; until one is installed nothing is sent.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cv {

class MatchAnalytics {
 public:
  using Parameters = std::vector<std::pair<std::string, std::string>>;
  using Sink = std::function<void(const std::string& eventName, const Parameters& parameters)>;

  static void Install(Sink sink);

  static void MatchStarted(const std::string& interactionId, bool isOnline, const std::string& region,
                           const std::string& team, const std::string& countryCode);
  // "Address" is host and port as "{0}:{1}".
  static void MatchConnectError(const std::string& interactionId, const std::string& host, std::int32_t port);
  // The ping in seconds; the event carries whole milliseconds with "ms".
  static void MatchStatus(const std::string& interactionId, float pingAverage, float fpsAverage, const std::string& team);
  static void PlayerDisconnectedDuringMatch(const std::string& interactionId);
  struct Results {
    bool isOnline = false;
    std::string team;
    bool hasWon = false;
    std::int32_t playerScore = 0;
    bool didFirstKill = false;
    std::int32_t jetsDestroyed = 0;
    std::int32_t deaths = 0;
    std::int32_t targetsDestroyed = 0;
    std::int32_t maxStreak = 0;
    std::int32_t assists = 0;
    std::int32_t instantRespawns = 0;
    std::map<std::string, int> usedConsumables;
  };
  static void MatchResults(const std::string& interactionId, const Results& results);
  static void RankUp(const std::string& rankId, std::int64_t playerScore, std::int32_t totalBattles);
  static void InstantRespawn(const std::string& interactionId, std::int64_t price, const std::string& currency,
                             std::int64_t playerCurrencyBeforePurchase, std::int32_t matchTimeLeftSeconds);
  static void ReceivedLootbox(const std::string& qualityId);

 private:
  static void Send(const std::string& name, const Parameters& parameters);
};

}  // namespace cv
