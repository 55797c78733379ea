#include "combat/match/match.h"

#include "combat/health/consumable_system.h"
#include "combat/jets/jet_system.h"
#include "combat/match/score_component.h"

namespace cv {

ScoreComponent* Match::ScoreOf(JetSystemsController* jet) { return jet ? jet->GetComponent<ScoreComponent>() : nullptr; }

void Match::IncrementScoreKill(JetSystemsController* killerJet, JetSystemsController* assistantJet,
                               JetSystemsController* targetJet, std::int32_t& killCount) {
  if (ScoreComponent* victim = ScoreOf(targetJet)) victim->IncrementDeaths();
  if (!killerJet || killerJet == targetJet) return;
  ScoreComponent* killer = ScoreOf(killerJet);
  if (killer) killer->IncrementKills();
  if (killCount++ == 0 && killer) killer->firstKill = true;
  if (!assistantJet || assistantJet == killerJet) return;
  if (ScoreComponent* assistant = ScoreOf(assistantJet)) assistant->IncrementAssists();
}

void Match::IncrementScoreTargets(JetSystemsController* jet) {
  if (ScoreComponent* score = ScoreOf(jet)) score->IncrementTargets();
}

void Match::IncrementScoreObjectives(JetSystemsController* jet) {
  if (ScoreComponent* score = ScoreOf(jet)) score->IncrementObjectives();
}

protos::EndMatchPlayerInfo Match::BuildEndMatchInfo(Team winningTeam, const TeamComponent* teamComponent,
                                                    const ScoreComponent* scoreComponent,
                                                    const ConsumableSystem* consumableSystem,
                                                    std::int32_t remainingTargets, std::int32_t remainingShips,
                                                    const Scores& scoreConfig) {
  const Team team = teamComponent ? teamComponent->team : Team::None;
  const ScoreCounters counters = scoreComponent ? scoreComponent->Counters() : ScoreCounters{};
  return BuildEndMatchRecord(team == winningTeam, team == Team::Attacker, counters,
                             consumableSystem ? &consumableSystem->UsedConsumables() : nullptr, remainingTargets,
                             remainingShips, scoreConfig);
}

}  // namespace cv
