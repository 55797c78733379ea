#pragma once
// A jet's score in the match: kills, deaths, assists, destroyed ship parts
// (targets) and ships (objectives), the first kill and the kill streak. The
// match rules change it; the scoreboard follows its events.
#include <cstdint>

#include "combat/jets/components_container.h"
#include "match/flow/match_rules.h"
#include "platform/core/event.h"

namespace cv {

class ScoreComponent : public GameComponent<ScoreComponent> {
 public:
  bool firstKill = false;
  std::int32_t assists = 0;
  std::int32_t deaths = 0;
  std::int32_t kills = 0;
  std::int32_t objectives = 0;
  std::int32_t targets = 0;

  std::int32_t Assists() const { return assists; }
  std::int32_t Deaths() const { return deaths; }
  std::int32_t Kills() const { return kills; }
  std::int32_t Objectives() const { return objectives; }
  std::int32_t Targets() const { return targets; }
  std::int32_t MaxStreak() const { return maxStreak_; }
  std::int32_t Streak() const { return streak_; }
  void SetMaxStreak(std::int32_t value) { maxStreak_ = value; }
  void SetStreak(std::int32_t value) { streak_ = value; }

  void IncrementKills() {
    ++streak_;
    if (streak_ > maxStreak_) maxStreak_ = streak_;
    ++kills;
    OnIncrementedKills.Raise();
  }
  void IncrementDeaths() {
    streak_ = 0;
    ++deaths;
    OnIncrementedDeaths.Raise();
  }
  void IncrementAssists() {
    ++assists;
    OnIncrementedAssists.Raise();
  }
  void IncrementObjectives() {
    ++objectives;
    OnIncrementedObjectives.Raise();
  }
  void IncrementTargets() {
    ++targets;
    OnIncrementedTargets.Raise();
  }

  // Another machine's final count (the server's at the end of a match).
  void SetCounters(const ScoreCounters& counters) {
    firstKill = counters.firstKill;
    assists = counters.assists;
    deaths = counters.deaths;
    kills = counters.kills;
    objectives = counters.objectives;
    targets = counters.targets;
    maxStreak_ = counters.MaxStreak;
    streak_ = counters.Streak;
  }

  ScoreCounters Counters() const {
    return {firstKill, assists, deaths, kills, objectives, targets, maxStreak_, streak_};
  }

  Event<> OnIncrementedAssists;
  Event<> OnIncrementedDeaths;
  Event<> OnIncrementedKills;
  Event<> OnIncrementedObjectives;
  Event<> OnIncrementedTargets;

 private:
  std::int32_t maxStreak_ = 0;
  std::int32_t streak_ = 0;
};

}  // namespace cv
