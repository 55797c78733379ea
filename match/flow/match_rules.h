#pragma once
// The match rules that need no scene: the scoring settings, one jet's score
// counters, the end-rule verdict and the end-of-match record. Both match
// controllers reach them through `Match` (combat/match/match.h), which reads
// these facts off the jets and ships; keeping the arithmetic here lets it be
// checked without a scene and keeps match/ free of combat types.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "shell/config/remote_config.h"
#include "platform/scene/data_asset.h"
#include "end_match.pb.h"

namespace cv {

// The scoring settings (configuration key "Scores").
struct Scores {
  std::int32_t AttackerScorePerKill = 0;
  std::int32_t AttackerScorePerFirstKill = 0;
  std::int32_t AttackerScorePerStreak = 0;
  std::int32_t AttackerScorePerAssist = 0;
  std::int32_t AttackerScorePerTarget = 0;
  std::int32_t AttackerScorePerObjective = 0;
  std::int32_t DefenderScorePerKill = 0;
  std::int32_t DefenderScorePerFirstKill = 0;
  std::int32_t DefenderScorePerStreak = 0;
  std::int32_t DefenderScorePerAssist = 0;
  std::int32_t DefenderScorePerTargetSecured = 0;
  std::int32_t DefenderScorePerObjectiveSecured = 0;
  std::int32_t MatchFinishedSoftCurrencyReward = 0;
  CV_JSON_RECORD(Scores, AttackerScorePerKill, AttackerScorePerFirstKill, AttackerScorePerStreak,
                 AttackerScorePerAssist, AttackerScorePerTarget, AttackerScorePerObjective, DefenderScorePerKill,
                 DefenderScorePerFirstKill, DefenderScorePerStreak, DefenderScorePerAssist,
                 DefenderScorePerTargetSecured, DefenderScorePerObjectiveSecured, MatchFinishedSoftCurrencyReward)
};

// The scoring settings as a remotely configurable record.
class ScoreData : public RemoteConfigurableData<Scores> {
 public:
  ScoreData() : RemoteConfigurableData("Scores") {}
  explicit ScoreData(Scores authored) : RemoteConfigurableData("Scores", authored) {}
};

// One jet's counters in this match. `targets` counts destroyed ship parts,
// `objectives` destroyed ships.
struct ScoreCounters {
  bool firstKill = false;
  std::int32_t assists = 0;
  std::int32_t deaths = 0;
  std::int32_t kills = 0;
  std::int32_t objectives = 0;
  std::int32_t targets = 0;
  std::int32_t MaxStreak = 0;
  std::int32_t Streak = 0;
};

// The end rule's verdict over plain facts. `shipEtas` are the remaining
// travel times of the ships that still sail (existing, with an active and
// enabled path follower); `eta` receives their minimum (+infinity for none).
// The checks run in a fixed order: a convoy gone is the attackers' win even
// when the last attacker died in the same frame, an arrival is the
// defenders', and only then do the attackers' remaining lives decide.
enum class EndRuleVerdict : std::int32_t { Ongoing = 0, AttackersWin = 1, DefendersWin = 2 };
EndRuleVerdict EvaluateEndRule(std::span<const float> shipEtas, bool anyAttackerHasLives, float& eta);

// The experience a player earns: winners score by their side's table,
// losers their kills only.
std::int32_t ComputeXpGain(const ScoreCounters& score, bool attacker, bool hasWon, std::int32_t remainingTargets,
                           std::int32_t remainingShips, const Scores& scores);

// Built-in loadouts ("missile_default") are free and never reported.
inline bool IsReportedConsumable(std::string_view id) { return id.find("default") == std::string_view::npos; }

// The end-of-match record of one player, without its id and parameters
// (the server adds them; the device does not need them). `usedConsumables`
// may be absent.
protos::EndMatchPlayerInfo BuildEndMatchRecord(bool hasWon, bool attacker, const ScoreCounters& score,
                                               const std::map<std::string, int>* usedConsumables,
                                               std::int32_t remainingTargets, std::int32_t remainingShips,
                                               const Scores& scores);

}  // namespace cv
