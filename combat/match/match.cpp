/*
 * Reads the match's facts off jet and ship components, passes them to the plain rule functions and
 * writes the counts back to the score components. The winner check reduces the ships to a list of
 * travel times and the jets to one flag. Score changes go through ScoreOf, so a missing jet or
 * score component is passed over. Nothing is stored here: the match's kill count belongs to the
 * caller, who must pass the same variable for each kill.
 */
#include "combat/match/match.h"

#include <vector>

#include "combat/convoy/ship.h"
#include "combat/health/consumable_system.h"
#include "combat/health/health_component.h"
#include "combat/jets/jet_system.h"
#include "combat/match/score_component.h"

namespace cv {

Team Match::GetWinnerTeam(std::span<Ship* const> ships, std::span<JetSystemsController* const> jets, float& eta) {
  // A ship stops counting when its last part falls (its follower is then
  // switched off); an arrived ship keeps counting with Eta 0.
  float etas[16];
  // The first 16 travel times fit in the array without an allocation; only further ships go here.
  std::vector<float> more;
  std::size_t counted = 0;
  for (Ship* ship : ships) {
    FollowPath* path = ship ? ship->followPath.Get() : nullptr;
    if (!path || !path->isActiveAndEnabled()) continue;
    if (counted < std::size(etas))
      etas[counted] = path->Eta();
    else
      more.push_back(path->Eta());
    ++counted;
  }
  if (!more.empty()) {
    // The overflow list is used only once the array is full, so copying the whole array reads no
    // unset value: 18 ships leave 16 and 2, joined here into 18 in ship order.
    more.insert(more.begin(), std::begin(etas), std::end(etas));
  }
  bool attackerCanFly = false;
  for (JetSystemsController* jet : jets) {
    TeamComponent* team = jet ? jet->GetTeamComponent() : nullptr;
    HealthComponent* health = jet ? jet->GetHealthComponent() : nullptr;
    // One attacker with a life left is enough. Only lives are read, so a jet that is down but may
    // return still counts.
    if (team && health && team->team == Team::Attacker && health->lives > 0) attackerCanFly = true;
  }
  const std::span<const float> shipEtas =
      more.empty() ? std::span<const float>(etas, counted) : std::span<const float>(more);
  switch (EvaluateEndRule(shipEtas, attackerCanFly, eta)) {
    case EndRuleVerdict::AttackersWin:
      return Team::Attacker;
    case EndRuleVerdict::DefendersWin:
      return Team::Defender;
    case EndRuleVerdict::Ongoing:
      break;
  }
  return Team::None;
}

ScoreComponent* Match::ScoreOf(JetSystemsController* jet) { return jet ? jet->GetComponent<ScoreComponent>() : nullptr; }

void Match::IncrementScoreKill(JetSystemsController* killerJet, JetSystemsController* assistantJet,
                               JetSystemsController* targetJet, std::int32_t& killCount) {
  // The death is counted before the killer is looked at, so a crash or a self-inflicted loss still
  // costs one and then returns.
  if (ScoreComponent* victim = ScoreOf(targetJet)) victim->IncrementDeaths();
  if (!killerJet || killerJet == targetJet) return;
  ScoreComponent* killer = ScoreOf(killerJet);
  if (killer) killer->IncrementKills();
  // The count rises even if the killer has no score component; the first-kill mark then goes to no
  // one, since the next kill already finds 1.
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
  // A player without a team component is on neither side, so a win by attackers or defenders is
  // not theirs. A missing score component gives default counters.
  const Team team = teamComponent ? teamComponent->team : Team::None;
  const ScoreCounters counters = scoreComponent ? scoreComponent->Counters() : ScoreCounters{};
  return BuildEndMatchRecord(team == winningTeam, team == Team::Attacker, counters,
                             consumableSystem ? &consumableSystem->UsedConsumables() : nullptr, remainingTargets,
                             remainingShips, scoreConfig);
}

}  // namespace cv
