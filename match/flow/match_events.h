#pragma once
// Payloads of the match-flow routes ("jetDestroyed", "ship#{0}/destroyPart",
// "giveLootbox", "matchEnded"). Each is written field by field in the order
// declared.
#include <cstdint>
#include <string>
#include <vector>

#include "match/flow/damage_source.h"
#include "match/flow/match_rules.h"
#include "match/schema/scheme.h"

namespace cv {

struct JetDestroyedArgs {
  DamageSource source;
  std::int32_t jetIndex = 0;
  void OnSerialize(Scheme& scheme) {
    scheme.Set(source);
    scheme.Set(jetIndex);
  }
};

struct ShipDestroyPartArgs {
  std::int32_t partIndex = 0;
  DamageSource damageSource;
  void OnSerialize(Scheme& scheme) {
    scheme.Set(partIndex);
    scheme.Set(damageSource);
  }
};

struct GiveLootboxArgs {
  std::string id;
  std::string quality;
  void OnSerialize(Scheme& scheme) {
    scheme.Set(id);
    scheme.Set(quality);
  }
};

// One seat's counters as the server ended the match with them.
struct SeatScoreArgs {
  ScoreCounters counters;
  void OnSerialize(Scheme& scheme) {
    scheme.Set(counters.firstKill);
    scheme.Set(counters.assists);
    scheme.Set(counters.deaths);
    scheme.Set(counters.kills);
    scheme.Set(counters.objectives);
    scheme.Set(counters.targets);
    scheme.Set(counters.MaxStreak);
    scheme.Set(counters.Streak);
  }
};

// "matchEnded", server to all: the winner, how many match events
// ("jetDestroyed", "respawnJet", "shipPartDestroyed", "shipDestroyed") the
// server sent before it, and every seat's final counters in seat order. A
// device ends its match with it once it has applied that many events, so its
// scoreboard is the server's.
struct MatchEndedArgs {
  std::int32_t winner = 0;  // Team
  std::int32_t eventCount = 0;
  std::vector<SeatScoreArgs> seats;
  void OnSerialize(Scheme& scheme) {
    scheme.Set(winner);
    scheme.Set(eventCount);
    scheme.Set(seats, [&](Scheme::Slot<SeatScoreArgs>& slot) { scheme.Set(slot.Value); }, MaxSeats);
  }
  static constexpr std::int32_t MaxSeats = 64;
};

}  // namespace cv
