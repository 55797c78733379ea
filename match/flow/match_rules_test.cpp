/*
 * Checks the match-end arithmetic and the win decision against hand-computed values. The shared
 * inputs are powers of ten as factors (doubled for defenders) and counts below ten, so a wrong
 * attacker total shows by its digits which term went astray. XP is tested on its own first; the
 * end-record test then compares against that same function, so it covers only how the record is
 * assembled.
 */
#include "match/flow/match_rules.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace cv {
namespace {

// Factors chosen so that every term of the sum is distinguishable.
Scores DistinctScores() {
  Scores s;
  s.AttackerScorePerKill = 1;
  s.AttackerScorePerFirstKill = 10;
  s.AttackerScorePerStreak = 100;
  s.AttackerScorePerAssist = 1000;
  s.AttackerScorePerTarget = 10000;
  s.AttackerScorePerObjective = 100000;
  s.DefenderScorePerKill = 2;
  s.DefenderScorePerFirstKill = 20;
  s.DefenderScorePerStreak = 200;
  s.DefenderScorePerAssist = 2000;
  s.DefenderScorePerTargetSecured = 20000;
  s.DefenderScorePerObjectiveSecured = 200000;
  s.MatchFinishedSoftCurrencyReward = 77;
  return s;
}

ScoreCounters SomeCounters() {
  ScoreCounters c;
  c.kills = 3;
  c.firstKill = true;
  c.MaxStreak = 2;
  c.Streak = 1;  // only the best streak scores
  c.assists = 4;
  c.targets = 5;
  c.objectives = 6;
  c.deaths = 9;  // deaths never score
  return c;
}

TEST(MatchRulesTest, XpGainByTeamAndOutcome) {
  const Scores s = DistinctScores();
  // A winning attacker totals 654213, one digit per term. A winning defender is paid for the 7
  // targets and 8 ships still remaining, not the counters' 5 and 6, giving 1748426. A loser keeps
  // the kill term alone.
  struct Case {
    const char* name;
    bool attacker;
    bool won;
    std::int32_t expected;
  };
  // remaining targets 7, remaining ships 8.
  const Case cases[] = {
      {"winning attacker", true, true, 3 * 1 + 10 + 2 * 100 + 4 * 1000 + 5 * 10000 + 6 * 100000},
      {"winning defender", false, true, 3 * 2 + 20 + 2 * 200 + 4 * 2000 + 7 * 20000 + 8 * 200000},
      {"losing attacker", true, false, 3 * 1},
      {"losing defender", false, false, 3 * 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComputeXpGain(SomeCounters(), c.attacker, c.won, 7, 8, s), c.expected) << c.name;

  // Only the first-kill 10 goes, 654213 becoming 654203; zero remaining targets and ships do not
  // touch an attacker's total.
  ScoreCounters noFirst = SomeCounters();
  noFirst.firstKill = false;
  EXPECT_EQ(ComputeXpGain(noFirst, true, true, 0, 0, s), 3 + 200 + 4000 + 50000 + 600000);
}

TEST(MatchRulesTest, EndRecordPaysBothTeamsAndDropsDefaultConsumables) {
  const Scores s = DistinctScores();
  const std::map<std::string, int> used = {
      {"missile_default", 4}, {"missile_fast", 2}, {"flare", 3}, {"heal_small", 1}, {"Default_upper", 1}};
  for (bool won : {true, false}) {
    protos::EndMatchPlayerInfo info = BuildEndMatchRecord(won, true, SomeCounters(), &used, 1, 1, s);
    EXPECT_EQ(info.haswon(), won);
    EXPECT_EQ(info.softcurrencygain(), 77);
    EXPECT_EQ(info.hardcurrencygain(), 0);
    EXPECT_EQ(info.xpgain(), ComputeXpGain(SomeCounters(), true, won, 1, 1, s));
    ASSERT_EQ(info.usedconsumables_size(), 4);  // the match is case-sensitive
    EXPECT_EQ(info.usedconsumables().count("missile_default"), 0u);
    EXPECT_EQ(info.usedconsumables().at("missile_fast"), 2);
    EXPECT_EQ(info.usedconsumables().at("Default_upper"), 1);
  }
  // A null consumables pointer is accepted and gives an empty map.
  EXPECT_EQ(BuildEndMatchRecord(true, false, {}, nullptr, 0, 0, s).usedconsumables_size(), 0);
}

TEST(MatchRulesTest, EndRuleOrder) {
  // Starts at 0, so the infinity checked below must have been written by the call.
  float eta = 0.0f;
  const std::vector<float> none;
  // No ship sails (also none at all): attackers, whatever the lives.
  EXPECT_EQ(EvaluateEndRule(none, true, eta), EndRuleVerdict::AttackersWin);
  EXPECT_TRUE(std::isinf(eta) && eta > 0);
  EXPECT_EQ(EvaluateEndRule(none, false, eta), EndRuleVerdict::AttackersWin);

  const std::vector<float> arrived = {40.0f, 0.0f};
  EXPECT_EQ(EvaluateEndRule(arrived, true, eta), EndRuleVerdict::DefendersWin);
  EXPECT_EQ(eta, 0.0f);

  // The smallest time is reported, here 12.5. With the flag false the defenders win although no
  // ship has arrived.
  const std::vector<float> sailing = {40.0f, 12.5f};
  EXPECT_EQ(EvaluateEndRule(sailing, true, eta), EndRuleVerdict::Ongoing);
  EXPECT_EQ(eta, 12.5f);
  EXPECT_EQ(EvaluateEndRule(sailing, false, eta), EndRuleVerdict::DefendersWin);
}

TEST(MatchRulesTest, ScoresReadFromConfiguration) {
  Scores s;
  from_json(Json::parse(R"({"AttackerScorePerKill": 25, "MatchFinishedSoftCurrencyReward": 150})"), s);
  EXPECT_EQ(s.AttackerScorePerKill, 25);
  EXPECT_EQ(s.MatchFinishedSoftCurrencyReward, 150);
  // A key missing from the JSON is no error; its score reads 0.
  EXPECT_EQ(s.DefenderScorePerKill, 0);
}

}  // namespace
}  // namespace cv
