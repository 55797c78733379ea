#pragma once
// What the device match controller shows, as the match screen's views see
// it. The HUD lives above combat/, so it implements this; a headless device
// leaves every call empty and the countdown to the clock.
#include <cstdint>
#include <string>
#include <vector>

#include "combat/jets/jet_components.h"
#include "match/flow/damage_source.h"

namespace cv {

class Ship;

// One side of a kill-feed line; an empty name is no one.
struct DeathLogPlayer {
  std::string playerName;
  Team team = Team::None;
};

// The connection's state once a second, for the optional ping line.
struct MatchDebugInfo {
  std::int32_t tick = 0;
  float time = 0.0f;          // s, the match time
  std::int32_t rtt = 0;       // ms
  std::int32_t rttStdDev = 0; // ms
  float skew = 0.0f;          // ms the server's clock is ahead
  float lossPercent = 0.0f;   // the client transport's packet loss
  std::uint64_t bytesSent = 0, bytesReceived = 0;
  std::int32_t rollbackCount = 0, fineCount = 0;  // the own jet's reconciliations
};

class IMatchClientViews {
 public:
  virtual ~IMatchClientViews() = default;
  virtual void SetHudAndSubviewsActive(bool /*active*/) {}
  // Countdown view.
  virtual void SetCountdownTeam(Team /*team*/) {}
  virtual void AddCountdownPlayer(const std::string& /*name*/, const std::string& /*clanTag*/,
                                  const std::string& /*flag*/, Team /*team*/) {}
  // The agreed start, in local Unix milliseconds; the match begins when it
  // is reached. Called again when a later start replaces it.
  virtual void CountDown(std::int64_t /*startTime*/) {}
  virtual void HideCountdown() {}
  virtual void SetObjectiveText(const std::string& /*text*/) {}
  virtual void SetEnhancementsVisible(bool /*visible*/) {}
  virtual void SetFlareAmount(std::int32_t /*amount*/) {}
  // A loadout without flares: no flare button.
  virtual void HideFlareButton() {}
  // Convoy progression.
  virtual void SetupConvoy(const std::vector<Ship*>& /*ships*/, float /*startingEta*/, std::int32_t /*playersPerTeam*/, Team /*ownTeam*/) {}
  virtual void SetConvoyTimer(float /*timeLeft*/) {}
  virtual void OnJetDisabled(std::int32_t /*jetIndex*/, Team /*team*/, bool /*willRespawn*/) {}
  // Kill feed and scoreboard.
  virtual void AppendKillLog(const DeathLogPlayer& /*cause*/, const DeathLogPlayer& /*target*/, DamageType /*type*/) {}
  virtual void SetPlayerQuitMatch(std::int32_t /*jetIndex*/) {}
  // Once a second while the match is on: round trip (s) and frames per second.
  virtual void UpdatePingAndFps(float /*ping*/, float /*fps*/) {}
  virtual void UpdateDebugInfo(const MatchDebugInfo& /*info*/) {}
};

}  // namespace cv
