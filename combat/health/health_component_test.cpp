/*
 * Checks the health rules through the component's public calls and the events it raises: crossing
 * zero, damage scaling, attacker credit, the assistant choice, healing and revival. A shared
 * helper builds a component whose damage and destruction events are written to two lists, so tests
 * can compare who was reported and how often.
 */
#include "combat/health/health_component.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/scene/engine.h"

namespace cv {
namespace {

class HealthComponentTest : public ::testing::Test {
 protected:
  // The listeners write into the fixture's lists, so hits on every component made in one test end
  // up in the same record.
  HealthComponent* MakeHealth(float maxHealth, int lives) {
    auto* h = GameObject::Create("Jet")->AddComponent<HealthComponent>();
    h->Initialize(maxHealth, lives);
    h->OnDamaged.Add([this](const DamageSource& s, float amount) { damaged.push_back({s.jetIndex, amount}); });
    h->OnDestroyed.Add([this](const DamageSource& s) { destroyedBy.push_back(s.jetIndex); });
    return h;
  }

  Runtime runtime;
  std::vector<std::pair<int, float>> damaged;
  std::vector<int> destroyedBy;
};

// 10 - 25 leaves -15 and costs one life. The next hit starts below zero, so it goes to -20 with no
// further life or destruction, yet it is reported and credited.
TEST_F(HealthComponentTest, OnlyTheHitThatCrossesZeroDestroys) {
  HealthComponent* h = MakeHealth(10, 3);
  h->DamageInternal({7, DamageType::MachineGun}, 25);
  EXPECT_FLOAT_EQ(h->Health(), -15);
  EXPECT_EQ(h->Lives(), 2);
  EXPECT_EQ(destroyedBy, std::vector<int>{7});

  h->DamageInternal({8, DamageType::Missile}, 5);
  EXPECT_FLOAT_EQ(h->Health(), -20);
  EXPECT_EQ(h->Lives(), 2) << "no second life lost";
  EXPECT_EQ(destroyedBy.size(), 1u);
  EXPECT_EQ(damaged.size(), 2u);
  EXPECT_FLOAT_EQ(h->DamageBy(8), 5) << "damage after destruction still counts";
}

// Damage takes 0.5 * 40 = 20 and DamageInternal the full 40. The attacker is credited with what
// was taken, 20 + 40 = 60, not with the 80 asked for.
TEST_F(HealthComponentTest, DamageScalesByTheMultiplierButDamageInternalDoesNot) {
  HealthComponent* h = MakeHealth(100, 1);
  h->ApplyDamageMultiplier(0.5f);
  h->Damage({1, DamageType::MachineGun}, 40);
  EXPECT_FLOAT_EQ(h->Health(), 80);
  h->DamageInternal({1, DamageType::MachineGun}, 40);
  EXPECT_FLOAT_EQ(h->Health(), 40);
  EXPECT_FLOAT_EQ(h->DamageBy(1), 60);
}

// An index of -1 reaches the listeners unchanged, but it gets no tally entry and so can never be
// chosen as assistant.
TEST_F(HealthComponentTest, ASourceOfNobodyIsReportedButNotCredited) {
  HealthComponent* h = MakeHealth(10, 1);
  h->DamageInternal({-1, DamageType::Missile}, 20);
  EXPECT_TRUE(h->damagePerPlayer.empty());
  EXPECT_EQ(destroyedBy, std::vector<int>{-1});
  EXPECT_EQ(h->GetAssistantJetIndex(), std::nullopt);
}

struct AssistCase {
  const char* name;
  std::vector<std::pair<int, float>> hits;  // attacker, damage, in order
  std::optional<int> assistant;
};

class AssistantTest : public HealthComponentTest, public ::testing::WithParamInterface<AssistCase> {};

TEST_P(AssistantTest, LargestShareAboveHalfTheMaximum) {
  HealthComponent* h = MakeHealth(100, 3);
  for (auto [jet, damage] : GetParam().hits) h->DamageInternal({jet, DamageType::MachineGun}, damage);
  EXPECT_EQ(h->GetAssistantJetIndex(), GetParam().assistant);
}

// With a maximum of 100 a share must exceed 50. Two hits of 30 from one attacker qualify as 60,
// and the tie at 55 goes to index 5 although 6 hit first, because hit order plays no part.
INSTANTIATE_TEST_SUITE_P(
    Shares, AssistantTest,
    ::testing::Values(AssistCase{"FiftyAndFiftyOne", {{3, 50}, {4, 51}}, 4},
                      AssistCase{"FiftyAndFifty", {{3, 50}, {4, 50}}, std::nullopt},
                      AssistCase{"SummedHitsQualify", {{2, 30}, {2, 30}}, 2},
                      AssistCase{"LargestWins", {{5, 60}, {6, 80}, {7, 70}}, 6},
                      AssistCase{"EqualSharesKeepTheLowestIndex", {{6, 55}, {5, 55}}, 5},
                      AssistCase{"Nobody", {}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// From 90 only 10 of the 30 fit under the maximum, but the listener is told 30.
TEST_F(HealthComponentTest, HealCapsHealthButReportsTheRequest) {
  HealthComponent* h = MakeHealth(100, 1);
  h->DamageInternal({1, DamageType::MachineGun}, 10);
  std::vector<float> healed;
  h->OnHealed.Add([&](float a) { healed.push_back(a); });
  h->Heal(30);
  EXPECT_FLOAT_EQ(h->Health(), 100);
  EXPECT_EQ(healed, std::vector<float>{30});
}

TEST_F(HealthComponentTest, ReviveRestoresHealthAndClearsTheRecordButNotLives) {
  HealthComponent* h = MakeHealth(100, 2);
  h->DamageInternal({3, DamageType::Missile}, 150);
  h->reviving = true;
  int revived = 0, allowed = 0;
  h->OnRevived.Add([&] { ++revived; });
  h->OnReviveAllowed.Add([&] { ++allowed; });
  h->AllowRevive();
  EXPECT_FALSE(h->reviving);
  EXPECT_EQ(allowed, 1);
  h->Revive();
  EXPECT_FLOAT_EQ(h->Health(), 100);
  EXPECT_EQ(h->Lives(), 1);
  EXPECT_TRUE(h->damagePerPlayer.empty());
  EXPECT_EQ(revived, 1);
  // Alive again, the next crossing destroys again.
  h->DamageInternal({4, DamageType::Missile}, 100);
  // Exactly 100 damage brings health to 0, which already counts as destroyed.
  EXPECT_EQ(destroyedBy, (std::vector<int>{3, 4}));
}

}  // namespace
}  // namespace cv
