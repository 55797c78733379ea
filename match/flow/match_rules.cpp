/*
 * Decides from plain numbers when a match ends and what a player earns for it. The end rule gives
 * a verdict from ship arrival times and the attackers' lives; separately, the record builder calls
 * the experience calculation and adds the currency reward and the reported consumables. Nothing
 * here keeps state, so equal inputs give equal results.
 */
#include "match/flow/match_rules.h"

#include <algorithm>
#include <limits>

namespace cv {

EndRuleVerdict EvaluateEndRule(std::span<const float> shipEtas, bool anyAttackerHasLives, float& eta) {
  eta = std::numeric_limits<float>::infinity();
  // Arrival times of 12 and 3.5 leave eta at 3.5; it is set before any return, so the caller can
  // read it whatever the verdict.
  for (float shipEta : shipEtas) eta = std::min(eta, shipEta);
  if (shipEtas.empty()) return EndRuleVerdict::AttackersWin;
  if (eta <= 0.0f) return EndRuleVerdict::DefendersWin;
  if (anyAttackerHasLives) return EndRuleVerdict::Ongoing;
  return EndRuleVerdict::DefendersWin;
}

std::int32_t ComputeXpGain(const ScoreCounters& score, bool attacker, bool hasWon, std::int32_t remainingTargets,
                           std::int32_t remainingShips, const Scores& s) {
  // Losers stop here: with 3 kills at 10 each they get 30, whatever their assists or streak.
  if (!hasWon) return score.kills * (attacker ? s.AttackerScorePerKill : s.DefenderScorePerKill);
  std::int32_t xp = 0;
  if (attacker) {
    xp += score.kills * s.AttackerScorePerKill;
    if (score.firstKill) xp += s.AttackerScorePerFirstKill;
    // The longest streak is paid, not the current one in Streak; deaths are not counted.
    xp += score.MaxStreak * s.AttackerScorePerStreak;
    xp += score.targets * s.AttackerScorePerTarget;
    xp += score.objectives * s.AttackerScorePerObjective;
    xp += score.assists * s.AttackerScorePerAssist;
  } else {
    xp += score.kills * s.DefenderScorePerKill;
    if (score.firstKill) xp += s.DefenderScorePerFirstKill;
    xp += score.MaxStreak * s.DefenderScorePerStreak;
    xp += remainingTargets * s.DefenderScorePerTargetSecured;
    xp += remainingShips * s.DefenderScorePerObjectiveSecured;
    xp += score.assists * s.DefenderScorePerAssist;
  }
  return xp;
}

protos::EndMatchPlayerInfo BuildEndMatchRecord(bool hasWon, bool attacker, const ScoreCounters& score,
                                               const std::map<std::string, int>* usedConsumables,
                                               std::int32_t remainingTargets, std::int32_t remainingShips,
                                               const Scores& scores) {
  protos::EndMatchPlayerInfo info;
  info.set_haswon(hasWon);
  info.set_xpgain(ComputeXpGain(score, attacker, hasWon, remainingTargets, remainingShips, scores));
  info.set_softcurrencygain(scores.MatchFinishedSoftCurrencyReward);
  if (usedConsumables) {
    auto& used = *info.mutable_usedconsumables();
    for (const auto& [id, count] : *usedConsumables)
      if (IsReportedConsumable(id)) used[id] = count;
  }
  return info;
}

}  // namespace cv
