#pragma once
// The match rules both match controllers share, over the scene's jets and
// ships: the end rule and winner, kill, assist, target and objective
// counting, and one player's end-of-match record. The arithmetic lives in
// match/flow/match_rules.h; this reads the facts off the components.
#include <cstdint>
#include <span>

#include "combat/jets/jet_components.h"
#include "end_match.pb.h"
#include "match/flow/match_rules.h"

namespace cv {

class ConsumableSystem;
class JetSystemsController;
class ScoreComponent;
class Ship;

class Match {
 public:
  // None while the match goes on; `eta` is the smallest remaining travel
  // time of the ships still sailing (+infinity for none).
  static Team GetWinnerTeam(std::span<Ship* const> ships, std::span<JetSystemsController* const> jets, float& eta);

  // Killer and assistant may be absent. The victim's death (streak reset)
  // always counts; a kill only when the killer is another jet, an assist
  // only when the assistant is neither absent nor the killer. The first
  // kill of the match (killCount was 0) marks its killer.
  static void IncrementScoreKill(JetSystemsController* killerJet, JetSystemsController* assistantJet,
                                 JetSystemsController* targetJet, std::int32_t& killCount);
  static void IncrementScoreTargets(JetSystemsController* jet);
  static void IncrementScoreObjectives(JetSystemsController* jet);

  // `consumableSystem` may be absent. Id and parameters are the caller's.
  static protos::EndMatchPlayerInfo BuildEndMatchInfo(Team winningTeam, const TeamComponent* teamComponent,
                                                      const ScoreComponent* scoreComponent,
                                                      const ConsumableSystem* consumableSystem,
                                                      std::int32_t remainingTargets, std::int32_t remainingShips,
                                                      const Scores& scoreConfig);

  static ScoreComponent* ScoreOf(JetSystemsController* jet);
};

}  // namespace cv
