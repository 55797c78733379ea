#include "combat/ai/jet_ai_logic.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(JetAILogicTest, LowJetsAimHigher) {
  const Vector3 aim(30.0f, 20.0f, -40.0f);
  const Vector3 ground = jet_ai::LiftAimPoint(aim, 0.0f, 100.0f);
  EXPECT_FLOAT_EQ(ground.x, 30.0f);
  EXPECT_FLOAT_EQ(ground.y, 1000.0f);
  EXPECT_FLOAT_EQ(ground.z, -40.0f);
  EXPECT_FLOAT_EQ(jet_ai::LiftAimPoint(aim, 50.0f, 100.0f).y, 20.0f + (1000.0f - 20.0f) * 0.5f);
  EXPECT_FLOAT_EQ(jet_ai::LiftAimPoint(aim, 150.0f, 100.0f).y, 20.0f);
  EXPECT_FLOAT_EQ(jet_ai::LiftAimPoint(aim, -10.0f, 100.0f).y, 1000.0f);  // factor clamped to 1
}

TEST(JetAILogicTest, SteeringInTheJetsFrame) {
  const Vector3 at(0.0f, 100.0f, 0.0f);
  // Level, facing +z: a point to the right and above steers right and up.
  Vector2 s = jet_ai::SteerTowards(at, Quaternion::identity(), at + Vector3(10.0f, 10.0f, 100.0f), 1.0f);
  EXPECT_GT(s.x, 0.0f);
  EXPECT_GT(s.y, 0.0f);
  EXPECT_NEAR(s.x, s.y, 1e-5f);
  // Straight ahead: no steering. High gain is limited to length 1.
  s = jet_ai::SteerTowards(at, Quaternion::identity(), at + Vector3(0.0f, 0.0f, 50.0f), 5.0f);
  EXPECT_NEAR(s.magnitude(), 0.0f, 1e-6f);
  s = jet_ai::SteerTowards(at, Quaternion::identity(), at + Vector3(0.0f, -10.0f, 10.0f), 100.0f);
  EXPECT_NEAR(s.magnitude(), 1.0f, 1e-5f);
  EXPECT_LT(s.y, 0.0f);
  // Facing +x (yawed 90°): a point at +z lies to the jet's left.
  s = jet_ai::SteerTowards(at, Quaternion::Euler(0.0f, 90.0f, 0.0f), at + Vector3(100.0f, 0.0f, 20.0f), 1.0f);
  EXPECT_LT(s.x, 0.0f);
  EXPECT_NEAR(s.y, 0.0f, 1e-5f);
}

// The stick's axes are the jet's own right and up, whichever way it heads.
TEST(JetAILogicTest, SteeringFollowsTheJetsOwnAxesInAnyHeading) {
  const Vector3 at(0.0f, 300.0f, 0.0f);
  const Vector3 above(0.0f, 100.0f, 0.0f);
  struct Case {
    const char* name;
    Quaternion rotation;
    Vector3 offset;  // of the aim point, from the jet
    float x, y;      // expected signs (0: about none)
  };
  const Case cases[] = {
      // Heading south with the nose a little up or down: the shortest arc to
      // north flips such a jet over; its stick must not.
      {"south, nose up, point above", Quaternion::Euler(-5.0f, 180.0f, 0.0f), Vector3(0, 0, -500) + above, 0, 1},
      {"south, nose down, point above", Quaternion::Euler(5.0f, 180.0f, 0.0f), Vector3(0, 0, -500) + above, 0, 1},
      {"south, nose up, point below", Quaternion::Euler(-5.0f, 180.0f, 0.0f), Vector3(0, 0, -500) - above, 0, -1},
      {"south, its right (west)", Quaternion::Euler(0.0f, 180.0f, 0.0f), Vector3(-100, 0, -500), 1, 0},
      // Rolled on its back heading north: the sky is under its belly.
      {"inverted, point above", Quaternion::Euler(0.0f, 0.0f, 180.0f), Vector3(0, 0, 500) + above, 0, -1},
      {"diving east, point ahead and up", Quaternion::Euler(60.0f, 90.0f, 0.0f), Vector3(300, 0, 0), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector2 s = jet_ai::SteerTowards(at, c.rotation, at + c.offset, 2.0f);
    auto expectSign = [](float v, float sign) {
      if (sign > 0) {
        EXPECT_GT(v, 0.05f);
      } else if (sign < 0) {
        EXPECT_LT(v, -0.05f);
      } else {
        EXPECT_NEAR(v, 0.0f, 0.05f);
      }
    };
    expectSign(s.x, c.x);
    expectSign(s.y, c.y);
  }
}

TEST(JetAILogicTest, CollisionLookAheadPullsUp) {
  Vector2 s = jet_ai::AvoidCollision(Vector2(0.6f, -0.8f), false);
  EXPECT_FLOAT_EQ(s.x, 0.6f);
  EXPECT_FLOAT_EQ(s.y, 3.2f);
  s = jet_ai::AvoidCollision(Vector2(0.6f, 0.8f), true);
  EXPECT_FLOAT_EQ(s.y, -3.2f);
}

TEST(JetAILogicTest, ThrottleBands) {
  EnemyBehaviourConfig c;
  c.SafeDistance = {100.0f, 500.0f};
  c.MinimumThrottle = 0.2f;
  c.DefaultThrottle = 0.6f;
  c.MaximumThrottle = 1.0f;
  EXPECT_EQ(jet_ai::TargetThrottle(50.0f, c), 0.2f);
  EXPECT_EQ(jet_ai::TargetThrottle(100.0f, c), 0.6f);
  EXPECT_EQ(jet_ai::TargetThrottle(500.0f, c), 0.6f);
  EXPECT_EQ(jet_ai::TargetThrottle(501.0f, c), 1.0f);
  EXPECT_FLOAT_EQ(jet_ai::NextThrottle(0.0f, 1.0f, 0.25f), 0.25f);
  EXPECT_FLOAT_EQ(jet_ai::NextThrottle(0.5f, 1.0f, 3.0f), 1.0f);  // factor clamped
}

// Answers the state machine's requests from fixed facts.
struct FakeChooser : IJetAITargetChooser {
  bool convoy = false;
  bool enemy = false;
  int convoyAsks = 0;
  int enemyAsks = 0;
  bool ChooseClosestConvoyTarget() override { return ++convoyAsks, convoy; }
  bool ChooseClosestEnemy() override { return ++enemyAsks, enemy; }
};

class JetAIStateMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config.WithdrawOnDistance = 100.0f;
    config.WithdrawSafePointDistance = 500.0f;
    config.MaxTimeIdling = 2.0f;
    config.MaxTimeIdlingVariance = 1.0f;
    config.MaxTimeTailing = 10.0f;
    config.MaxTimeTailingVariance = 0.0f;
    config.MaxTimePursuingObjective = 20.0f;
    config.MaxTimePursuingObjectiveVariance = 0.0f;
    machine.config = &config;
    machine.random = &random;
    machine.CurrentStateChanged.Add([this](JetAIStateType s) { changes.push_back(s); });
  }
  EnemyBehaviourConfig config;
  RandomSource random{7};
  JetAIStateMachine machine;
  FakeChooser chooser;
  std::vector<JetAIStateType> changes;
  const Vector3 here{10.0f, 200.0f, -30.0f};
};

TEST_F(JetAIStateMachineTest, WithdrawsWhenTooClose) {
  machine.SetInitialState(JetAIStateType::Tailing);
  machine.CheckState(true, 150.0f, false, here, chooser);
  EXPECT_TRUE(changes.empty());
  machine.CheckState(true, 99.0f, false, here, chooser);
  ASSERT_EQ(changes, std::vector<JetAIStateType>{JetAIStateType::Idle});
  // A fresh idle point 500 away on the horizontal and a fresh variance.
  const Vector3 offset = machine.IdleTarget() - here;
  EXPECT_NEAR(offset.y, 0.0f, 1e-4f);
  EXPECT_NEAR(offset.magnitude(), 500.0f, 1e-2f);
  EXPECT_GE(machine.TimerVariance(), 0.0f);
  EXPECT_LE(machine.TimerVariance(), 1.0f);
  EXPECT_EQ(machine.StateTimer(), 0.0f);
}

TEST_F(JetAIStateMachineTest, TimeLimitsEndInIdleAndIdleEndsByTeam) {
  machine.SetInitialState(JetAIStateType::PursuingObjective);
  machine.AddTime(20.0f);
  machine.CheckState(true, 1000.0f, true, here, chooser);
  EXPECT_TRUE(changes.empty());  // not beyond the limit yet
  machine.AddTime(0.01f);
  machine.CheckState(true, 1000.0f, true, here, chooser);
  ASSERT_EQ(changes.back(), JetAIStateType::Idle);

  machine.AddTime(3.01f);  // past 2 + any variance up to 1
  chooser.convoy = true;
  machine.CheckState(true, 1000.0f, true, here, chooser);
  EXPECT_EQ(machine.CurrentState(), JetAIStateType::PursuingObjective);
  EXPECT_EQ(chooser.enemyAsks, 0);

  // An attacker with no convoy target in range, and any defender, tail.
  machine.SetState(JetAIStateType::Idle, here);
  machine.AddTime(3.01f);
  chooser.convoy = false;
  chooser.enemy = true;
  machine.CheckState(true, 1000.0f, true, here, chooser);
  EXPECT_EQ(machine.CurrentState(), JetAIStateType::Tailing);
  machine.SetState(JetAIStateType::Idle, here);
  machine.AddTime(3.01f);
  chooser.convoyAsks = 0;
  chooser.convoy = true;
  machine.CheckState(true, 1000.0f, false, here, chooser);
  EXPECT_EQ(machine.CurrentState(), JetAIStateType::Tailing);
  EXPECT_EQ(chooser.convoyAsks, 0);  // a defender never pursues the convoy

  // Neither found: the state stays.
  machine.SetState(JetAIStateType::Idle, here);
  machine.AddTime(3.01f);
  chooser.enemy = false;
  machine.CheckState(true, 1000.0f, false, here, chooser);
  EXPECT_EQ(machine.CurrentState(), JetAIStateType::Idle);
}

TEST_F(JetAIStateMachineTest, NothingWithoutATargetAndIdleAfterTheEnd) {
  machine.SetInitialState(JetAIStateType::Tailing);
  machine.AddTime(100.0f);
  machine.CheckState(false, 0.0f, false, here, chooser);
  EXPECT_TRUE(changes.empty());
  machine.SetEndedMatch(here);
  machine.CheckState(true, 1000.0f, false, here, chooser);
  machine.CheckState(true, 1000.0f, false, here, chooser);
  // Every frame with a target redraws the idle point.
  EXPECT_EQ(changes, std::vector<JetAIStateType>(3, JetAIStateType::Idle));
}

}  // namespace
}  // namespace cv
