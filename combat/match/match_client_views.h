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
  // Convoy progression.
  virtual void SetupConvoy(const std::vector<Ship*>& /*ships*/, float /*startingEta*/, std::int32_t /*playersPerTeam*/, Team /*ownTeam*/) {}
  virtual void SetConvoyTimer(float /*timeLeft*/) {}
  virtual void OnJetDisabled(std::int32_t /*jetIndex*/, Team /*team*/, bool /*willRespawn*/) {}
  // Kill feed and scoreboard.
  virtual void AppendKillLog(const DeathLogPlayer& /*cause*/, const DeathLogPlayer& /*target*/, DamageType /*type*/) {}
  virtual void SetPlayerQuitMatch(std::int32_t /*jetIndex*/) {}
};

}  // namespace cv
