/*
 * Checks the scoring rules of Match on jets that carry a team, a score and a controller. The tests
 * call Match's static functions and read the outcome back from each jet's ScoreComponent, through
 * S, or from the end record. The kill count lives in the fixture and is passed to each kill, so it
 * carries over between calls within a test. GoogleTest builds a new fixture for each test, so it
 * starts at zero again in the next.
 */
#include "combat/match/match.h"

#include <gtest/gtest.h>

#include "combat/jets/jet_system.h"
#include "combat/match/score_component.h"
#include "combat/testing/combat_fixture.h"

namespace cv {
namespace {

class MatchScoringTest : public ::testing::Test {
 protected:
  JetSystemsController* Jet(Team team) {
    auto* object = GameObject::Create("Jet");
    object->AddComponent<TeamComponent>()->team = team;
    object->AddComponent<ScoreComponent>();
    return object->AddComponent<JetSystemsController>();
  }
  // Dereferences without a check, so the jet must have a ScoreComponent, as those made by Jet do.
  static ScoreComponent& S(JetSystemsController* jet) { return *Match::ScoreOf(jet); }

  testing::CombatWorld world;
  std::int32_t killCount = 0;
};

TEST_F(MatchScoringTest, KillsDeathsAssistsAndTheFirstKill) {
  auto* a = Jet(Team::Attacker);
  auto* b = Jet(Team::Defender);
  auto* c = Jet(Team::Attacker);

  // The arguments are the killer, the assistant, the victim and the match's running kill count.
  Match::IncrementScoreKill(a, c, b, killCount);
  EXPECT_EQ(S(a).Kills(), 1);
  EXPECT_TRUE(S(a).firstKill);
  EXPECT_EQ(S(c).Assists(), 1);
  EXPECT_EQ(S(b).Deaths(), 1);
  EXPECT_EQ(killCount, 1);

  // The second kill marks nobody; an assist by the killer is not counted.
  Match::IncrementScoreKill(b, b, a, killCount);
  EXPECT_FALSE(S(b).firstKill);
  EXPECT_EQ(S(b).Kills(), 1);
  EXPECT_EQ(S(b).Assists(), 0);
  // A death clears only the running streak; the best one stays at 1.
  EXPECT_EQ(S(a).Streak(), 0);
  EXPECT_EQ(S(a).MaxStreak(), 1);

  // Destroyed by its own damage: a death, no kill, the streak reset.
  S(c).SetStreak(3);
  Match::IncrementScoreKill(c, a, c, killCount);
  EXPECT_EQ(S(c).Deaths(), 1);
  EXPECT_EQ(S(c).Kills(), 0);
  EXPECT_EQ(S(c).Streak(), 0);
  // The assistant named in a self-inflicted loss gets nothing, and the kill count stays at 2.
  EXPECT_EQ(S(a).Assists(), 0);
  EXPECT_EQ(killCount, 2);

  // No killer (a crash, a missile whose shooter is gone): only the death.
  Match::IncrementScoreKill(nullptr, a, b, killCount);
  EXPECT_EQ(S(b).Deaths(), 2);
  EXPECT_EQ(S(a).Assists(), 0);
  EXPECT_EQ(killCount, 2);
}

TEST_F(MatchScoringTest, StreaksTargetsAndObjectivesRaiseTheirEvents) {
  auto* a = Jet(Team::Attacker);
  auto* b = Jet(Team::Defender);
  int deaths = 0, targets = 0, objectives = 0, assists = 0;
  S(b).OnIncrementedDeaths.Add([&] { ++deaths; });
  S(a).OnIncrementedTargets.Add([&] { ++targets; });
  S(a).OnIncrementedObjectives.Add([&] { ++objectives; });
  S(a).OnIncrementedAssists.Add([&] { ++assists; });
  // Three kills take a's streak to 3, its own death clears it, and two more kills end it at 2 with
  // a best of 3. The deaths handler sits on b alone, so it counts 3 + 2 = 5 and not a's death.
  for (int i = 0; i < 3; ++i) Match::IncrementScoreKill(a, nullptr, b, killCount);
  Match::IncrementScoreKill(b, nullptr, a, killCount);
  for (int i = 0; i < 2; ++i) Match::IncrementScoreKill(a, nullptr, b, killCount);
  EXPECT_EQ(S(a).Streak(), 2);
  EXPECT_EQ(S(a).MaxStreak(), 3);
  EXPECT_EQ(deaths, 5);

  Match::IncrementScoreTargets(a);
  Match::IncrementScoreTargets(a);
  Match::IncrementScoreObjectives(a);
  Match::IncrementScoreTargets(nullptr);  // a convoy's own damage, or nobody
  Match::IncrementScoreObjectives(nullptr);
  EXPECT_EQ(S(a).Targets(), 2);
  EXPECT_EQ(S(a).Objectives(), 1);
  EXPECT_EQ(targets, 2);
  EXPECT_EQ(objectives, 1);
  EXPECT_EQ(assists, 0);
}

TEST_F(MatchScoringTest, EndRecordFromTheComponents) {
  auto* a = Jet(Team::Attacker);
  auto* b = Jet(Team::Defender);
  Match::IncrementScoreKill(a, nullptr, b, killCount);
  Match::IncrementScoreTargets(a);
  // The weights all differ, so a term that is missing or swapped shows in the sum.
  Scores s;
  s.AttackerScorePerKill = 5;
  s.AttackerScorePerFirstKill = 7;
  s.AttackerScorePerStreak = 11;
  s.AttackerScorePerTarget = 13;
  s.DefenderScorePerKill = 17;
  s.DefenderScorePerTargetSecured = 19;
  s.MatchFinishedSoftCurrencyReward = 40;
  auto* team = a->GetComponent<TeamComponent>();
  // Here a has one kill, which was the first, a best streak of 1 and one target, so each attacker
  // weight counts once: 36. The 4 and 1 are the parts and ships left.
  protos::EndMatchPlayerInfo won = Match::BuildEndMatchInfo(Team::Attacker, team, &S(a), nullptr, 4, 1, s);
  EXPECT_TRUE(won.haswon());
  EXPECT_EQ(won.xpgain(), 5 + 7 + 11 + 13);
  EXPECT_EQ(won.softcurrencygain(), 40);
  protos::EndMatchPlayerInfo lost = Match::BuildEndMatchInfo(Team::Defender, team, &S(a), nullptr, 4, 1, s);
  EXPECT_FALSE(lost.haswon());
  // For the losing side only the kill still pays, while the soft currency is the same as for a
  // win.
  EXPECT_EQ(lost.xpgain(), 5);
  EXPECT_EQ(lost.softcurrencygain(), 40);
  // A defender who held 4 parts: only the secured targets score here.
  protos::EndMatchPlayerInfo held =
      Match::BuildEndMatchInfo(Team::Defender, b->GetComponent<TeamComponent>(), &S(b), nullptr, 4, 1, s);
  // Nothing comes from the defender's kill weight, as b has no kills: 4 parts at 19 make 76.
  EXPECT_EQ(held.xpgain(), 4 * 19);
}

}  // namespace
}  // namespace cv
