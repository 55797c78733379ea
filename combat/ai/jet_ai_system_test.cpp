#include "combat/ai/jet_ai_system.h"

#include <gtest/gtest.h>

#include "combat/health/health_component.h"
#include "combat/testing/combat_fixture.h"

namespace cv {
namespace {

class JetAISystemTest : public ::testing::Test {
 protected:
  JetAISystem* Pilot(GameObject* jet) {
    // Every jet carries its pilot; the test gives it its behaviour and draws.
    JetAISystem* ai = jet->GetComponent<JetAISystem>();
    ai->enemyBehaviourData = &behaviour;
    ai->random = &random;
    ai->SystemSetup();
    ai->SetEnabled(true);
    return ai;
  }
  void Frame() { world.runtime->Step(0.025); }

  testing::CombatWorld world;
  EnemyBehaviourData behaviour;
  RandomSource random{3};
};

TEST_F(JetAISystemTest, StartingStateByTeam) {
  auto* attacker = world.MakeJet(0, Team::Attacker, JetRole::ServerBot, {0, 200, 0});
  auto* defender = world.MakeJet(1, Team::Defender, JetRole::ServerBot, {0, 200, 500});
  EXPECT_EQ(Pilot(attacker)->StateComponent()->CurrentState(), JetAIStateType::PursuingObjective);
  EXPECT_EQ(Pilot(defender)->StateComponent()->CurrentState(), JetAIStateType::Tailing);
}

TEST_F(JetAISystemTest, ChasesTheClosestLivingEnemyOnly) {
  auto* hunter = world.MakeJet(0, Team::Defender, JetRole::ServerBot, {0, 300, 0});
  auto* near = world.MakeJet(1, Team::Attacker, JetRole::ServerBot, {0, 300, 400});
  auto* far = world.MakeJet(2, Team::Attacker, JetRole::ServerBot, {0, 300, 900});
  world.MakeJet(3, Team::Defender, JetRole::ServerBot, {0, 300, 100});  // same team: never a target
  JetAISystem* ai = Pilot(hunter);
  Frame();
  ASSERT_NE(ai->CurrentTarget(), nullptr);
  EXPECT_EQ(ai->CurrentTarget()->gameObject(), near);

  // The near jet dies: its targetable is switched off, and the pilot turns
  // to the one that can still be shot instead of chasing a wreck.
  near->GetComponent<TargetableComponent>()->SetEnabled(false);
  Frame();
  ASSERT_NE(ai->CurrentTarget(), nullptr);
  EXPECT_EQ(ai->CurrentTarget()->gameObject(), far);

  far->GetComponent<TargetableComponent>()->SetEnabled(false);
  Frame();
  EXPECT_EQ(ai->CurrentTarget(), nullptr);
}

TEST_F(JetAISystemTest, AttackerWithoutConvoyHeadsForTheFallbackPointAndThrottles) {
  // Far from anything, flying +z with the fallback point (0,0,100) behind
  // and below: the pilot steers, and with the point far away opens up.
  auto* jet = world.MakeJet(0, Team::Attacker, JetRole::ServerBot, {0, 500, 2000});
  JetAISystem* ai = Pilot(jet);
  auto* input = jet->GetComponent<InputComponent>();
  input->buffer.propulsion = 0.0f;
  Frame();
  EXPECT_EQ(ai->CurrentTarget(), nullptr);
  EXPECT_GT(input->buffer.steerDirection.magnitude(), 0.0f);
  const float expected = jet_ai::NextThrottle(0.0f, behaviour.RemoteConfig().MaximumThrottle,
                                              behaviour.RemoteConfig().ThrottleAcceleration);
  EXPECT_FLOAT_EQ(input->buffer.propulsion, expected);
}

TEST_F(JetAISystemTest, MissilesOnlyWithALockAndNoMissileComing) {
  auto* hunter = world.MakeJet(0, Team::Defender, JetRole::ServerBot, {0, 300, 0});
  auto* prey = world.MakeJet(1, Team::Attacker, JetRole::ServerBot, {0, 300, 600});
  JetAISystem* ai = Pilot(hunter);
  int requests = 0;
  hunter->GetComponent<InputComponent>()->OnShootMissilePushed.Add([&](std::int32_t slot, std::int32_t) {
    EXPECT_EQ(slot, 0);
    ++requests;
  });
  auto* lock = hunter->GetComponent<TargetComponent>();
  Frame();
  ASSERT_NE(ai->CurrentTarget(), nullptr);
  lock->timeLocking = world.weapons.Missile().TimeToLock + 1.0f;
  // Hold the lock and a missile already on its way: nothing.
  prey->GetComponent<TargetableComponent>()->missiles.push_back(nullptr);
  Frame();
  lock->timeLocking = world.weapons.Missile().TimeToLock + 1.0f;
  EXPECT_EQ(requests, 0);
  prey->GetComponent<TargetableComponent>()->missiles.clear();
  Frame();
  EXPECT_EQ(requests, 1);
  // Idle never shoots.
  ai->StateComponent()->machine.SetState(JetAIStateType::Idle, hunter->transform()->position());
  lock->timeLocking = world.weapons.Missile().TimeToLock + 1.0f;
  Frame();
  EXPECT_EQ(requests, 1);
}

TEST_F(JetAISystemTest, DeadJetsDoNotSteer) {
  auto* jet = world.MakeJet(0, Team::Defender, JetRole::ServerBot, {0, 300, 0});
  world.MakeJet(1, Team::Attacker, JetRole::ServerBot, {300, 300, 300});
  Pilot(jet);
  auto* input = jet->GetComponent<InputComponent>();
  jet->GetComponent<PhysicsComponent>()->paused = true;
  input->buffer.steerDirection = Vector2(0.25f, 0.25f);
  Frame();
  EXPECT_FLOAT_EQ(input->buffer.steerDirection.x, 0.25f);
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

// The pilot steps once per tick of frame time: the throttle eases in as
// often at 15 frames a second as at 40, and a frame shorter than a tick
// carries over to the next.
TEST_F(JetAISystemTest, StepsOncePerTickOfFrameTime) {
  struct Case {
    std::vector<double> frames;
    int steps;
  };
  const Case cases[] = {
      {{0.025}, 1}, {{0.1}, 4}, {{1.0 / 15}, 2}, {{1.0 / 15, 1.0 / 15, 1.0 / 15}, 8}, {{0.01}, 0}, {{0.01, 0.015}, 1},
  };
  const auto& c = behaviour.RemoteConfig();
  for (const Case& k : cases) {
    testing::CombatWorld local;
    auto* jet = local.MakeJet(0, Team::Attacker, JetRole::ServerBot, {0, 500, 2000});
    JetAISystem* ai = jet->GetComponent<JetAISystem>();
    ai->enemyBehaviourData = &behaviour;
    ai->random = &random;
    ai->SystemSetup();
    ai->SetEnabled(true);
    auto* input = jet->GetComponent<InputComponent>();
    input->buffer.propulsion = 0.0f;
    // The runtime's first frame has no time; the steps start with the next.
    local.runtime->Step(0.0);
    for (double dt : k.frames) local.runtime->Step(dt);
    float expected = 0.0f;
    for (int i = 0; i < k.steps; ++i) expected = jet_ai::NextThrottle(expected, c.MaximumThrottle, c.ThrottleAcceleration);
    EXPECT_FLOAT_EQ(input->buffer.propulsion, expected) << k.frames.size() << " frames, first " << k.frames[0];
  }
}

}  // namespace
}  // namespace cv
