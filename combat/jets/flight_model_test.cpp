/*
 * Runs the flight steps on plain structs first, then whole jets through their input event. The
 * fixture holds one pose, physics state and set of turn and animation values that a step updates
 * in place, so consecutive steps continue one flight, and a test comparing two steps must restore
 * the start state in between. Loop counts are ticks, 40 to the second. Expected speeds come from
 * thrust × (1 - drag) / drag or from ApplyAcceleration run beside the model. The last tests check
 * which snapshots may move a jet and what set-up and reset leave in its physics.
 */
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "combat/jets/flight_model.h"
#include "combat/jets/flight_systems.h"
#include "combat/testing/combat_fixture.h"
#include "platform/math/mathf.h"

namespace cv {
namespace {

using Snapshot = InputComponent::Snapshot;

// A jet in plain numbers: full lift unless a test says otherwise.
class FlightModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    params.movement = &movement;
    params.airSupportVelocityCurve = &lift;
    // Both lift factors share one constant curve, so neither speed nor height weakens the lift
    // until a test swaps a pointer. params holds plain pointers, so a curve must outlive the steps
    // that use it.
    params.airSupportHeightCurve = &lift;
    params.freedomCurve = &freedom;
    params.brakingAgility = 2.0f;
    params.thrustClamp = GameUtils::MaxVelocityToJetThrustClamp(300.0f);
    params.maneuverLevel = 1.0f;
    // The clamp is 300 × 0.27 × 0.46 × 0.05 / 0.95, about 1.961. At an idle drag of 0.05 that
    // gives a top speed of 1.961 × 19 = 37.26, and the jet starts at half of it, 18.63.
    physics.maxSpeed = params.thrustClamp * (1.0f - movement.DragIdle()) / movement.DragIdle();
    physics.velocity = {0.0f, 0.0f, physics.maxSpeed * 0.5f};
    pose.position = {0.0f, 100.0f, 0.0f};
  }
  Snapshot Input(InputScheme scheme, float propulsion = 1.0f) const {
    Snapshot s;
    s.inputScheme = scheme;
    s.propulsion = propulsion;
    return s;
  }
  void Basic(const Snapshot& s) { BasicFlightStep(params, s, pose, physics, basic, turn, animation); }
  void Hybrid(const Snapshot& s) { HybridFlightStep(params, s, pose, physics, turn, animation); }

  JetMovementData movement{"jetMovement"};
  AnimationCurve lift = AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
  AnimationCurve freedom = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  FlightParams params;
  FlightPose pose;
  PhysicsState physics;
  BasicMoveState basic;
  FlightTurn turn;
  AnimationValues animation;
};

TEST_F(FlightModelTest, ConstantPushConvergesToItsSteadyVelocity) {
  PhysicsState p;
  const Vector3 a{0.0f, 0.0f, 20.0f};
  // This is 400 seconds. The gap to the steady speed shrinks by the factor 0.95 per second, so
  // about a billionth of it is left, and the tolerance of 0.038 is there for float rounding.
  for (int i = 0; i < 40 * 400; ++i) p.ApplyAcceleration(a, 0.05f, kTickSeconds);
  EXPECT_NEAR(p.velocity.z, 20.0f * 0.95f / 0.05f, 380.0f * 1e-4f);
  EXPECT_FLOAT_EQ(PhysicsState::GetStableVelocity(20.0f, 0.05f), 380.0f);
  // A step of zero length changes nothing.
  PhysicsState q;
  q.velocity = {1.0f, 2.0f, 3.0f};
  q.ApplyAcceleration(a, 0.3f, 0.0f);
  EXPECT_EQ(q.velocity.z, 3.0f);
}

TEST_F(FlightModelTest, FullThrustLevelFlightReachesMaxSpeed) {
  for (int i = 0; i < 40 * 300; ++i) Basic(Input(InputScheme::Basic));
  EXPECT_NEAR(physics.velocity.magnitude() / physics.maxSpeed, 1.0f, 1e-3f);
  EXPECT_NEAR(physics.maxSpeed, 300.0f * 0.27f * 0.46f, 0.01f);
  EXPECT_NEAR(pose.position.y, 100.0f, 1e-3f);  // full lift: gravity has no hold
  EXPECT_FLOAT_EQ(animation.afterBurnIntensity, 1.0f);
  EXPECT_FLOAT_EQ(physics.thrust, params.thrustClamp);

  // The state carries over from the basic run, so this checks that the hybrid step holds the top
  // speed, not that it reaches it.
  for (int i = 0; i < 40 * 300; ++i) Hybrid(Input(InputScheme::Hybrid));
  EXPECT_NEAR(physics.velocity.magnitude() / physics.maxSpeed, 1.0f, 1e-3f);
}

TEST_F(FlightModelTest, WithoutLiftTheJetCannotTurnAndFallsUnderGravity) {
  const AnimationCurve none = AnimationCurve::Constant(0.0f, 1.0f, 0.0f);
  // The speed factor alone drops to zero. The height factor stays 1, which separates what depends
  // on the whole lift (turning, gravity) from what depends on height (thrust).
  params.airSupportVelocityCurve = &none;
  Snapshot s = Input(InputScheme::Basic, 0.5f);
  s.steerDirection = {1.0f, 1.0f};
  s.steerActive = true;
  const Vector3 before = physics.velocity;
  Basic(s);
  EXPECT_EQ(physics.airSupport, 0.0f);
  EXPECT_EQ(turn.pitchMultiplier, 0.0f);
  EXPECT_EQ(turn.yawMultiplier, 0.0f);
  // The height factor alone scales the thrust; gravity pulls in full.
  PhysicsState expected;
  expected.velocity = before;
  // Half propulsion gives half the clamp as forward push, and the full gravity force is added
  // before drag, in one call, as a single acceleration.
  expected.ApplyAcceleration(Vector3{0.0f, 0.0f, 0.5f * params.thrustClamp} + Vector3::down() * movement.GravityForce(),
                             movement.DragIdle(), kTickSeconds);
  EXPECT_NEAR(physics.velocity.x, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(physics.velocity.y, expected.velocity.y);
  EXPECT_FLOAT_EQ(physics.velocity.z, expected.velocity.z);
  // With a gravity of zero the comparisons above would still pass; this one would not.
  EXPECT_LT(physics.velocity.y, 0.0f);
}

TEST_F(FlightModelTest, InvertedAxisPitchesTheOtherWayAtTheOtherRate) {
  // The two rates differ so that a step which picks the wrong one for the stick's direction is
  // caught.
  movement.MutableConfig().BasePitchUpward = 60.0f;
  movement.MutableConfig().BasePitchDownward = 40.0f;
  Snapshot s = Input(InputScheme::Basic);
  s.steerDirection = {0.0f, 1.0f};
  s.steerActive = true;
  const FlightPose start = pose;
  const PhysicsState startPhysics = physics;
  Basic(s);
  // The turn rate depends on the speed before the step, and the step has already changed physics,
  // so the saved state is used.
  const float speed = startPhysics.velocity.magnitude();
  EXPECT_FLOAT_EQ(turn.pitchMultiplier, movement.GetPitchUpwardValue(1.0f, speed));
  // A positive rotation about the right axis lowers the nose, so a climb has a negative pitch
  // delta.
  EXPECT_LT(turn.pitchDelta, 0.0f);
  EXPECT_GT(physics.velocity.y, 0.0f);  // nose up

  pose = start;
  physics = startPhysics;
  basic = {};
  s.invertAxisY = true;
  Basic(s);
  EXPECT_FLOAT_EQ(turn.pitchMultiplier, movement.GetPitchDownwardValue(1.0f, speed));
  EXPECT_GT(turn.pitchDelta, 0.0f);
  EXPECT_LT(physics.velocity.y, 0.0f);  // nose down
}

TEST_F(FlightModelTest, BrakingAgilityAppliesToTheBasicSchemeOnly) {
  Snapshot s = Input(InputScheme::Basic);
  s.steerDirection = {0.5f, 0.5f};
  s.steerActive = true;
  const FlightPose start = pose;
  const PhysicsState startPhysics = physics;
  Basic(s);
  const float normal = turn.pitchMultiplier;
  // The pitch multiplier falls with speed, so the braking step must start from the same velocity;
  // otherwise the ratio would not be exactly the brakingAgility of 2.
  pose = start;
  physics = startPhysics;
  s.braking = true;
  Basic(s);
  EXPECT_FLOAT_EQ(turn.pitchMultiplier, normal * 2.0f);
  EXPECT_TRUE(animation.isBraking);

  s.inputScheme = InputScheme::Hybrid;
  pose = start;
  physics = startPhysics;
  s.braking = false;
  Hybrid(s);
  const float hybridNormal = turn.pitchMultiplier;
  pose = start;
  physics = startPhysics;
  s.braking = true;
  Hybrid(s);
  EXPECT_FLOAT_EQ(turn.pitchMultiplier, hybridNormal);
  // Braking drag slows it more than idle drag.
  EXPECT_LT(physics.velocity.magnitude(), startPhysics.velocity.magnitude());
}

TEST_F(FlightModelTest, ReleasedStickLevelsTheWingsStartingOnTheNextTick) {
  pose.rotation = Quaternion::Euler(0.0f, 0.0f, 40.0f);  // banked
  Snapshot s = Input(InputScheme::Basic);
  s.steerActive = false;
  Basic(s);
  // The first tick with the stick released just marks the levelling as begun; its speed is still
  // 0, and the ramp starts with the next step.
  EXPECT_TRUE(basic.isReorienting);
  EXPECT_EQ(basic.freedom, 1.0f);
  EXPECT_EQ(basic.reorientSpeed, 0.0f);

  float previous = 0.0f;
  for (int i = 0; i < 8; ++i) {
    const Vector3 u = pose.rotation * Vector3::up();
    const Vector3 f = pose.rotation * Vector3::forward();
    // The bank angle that is left: world up is projected onto the plane across the nose, so pitch
    // does not count. It is measured before the step, because that is the pose the step works
    // from.
    const float remaining = Vector3::Angle(u, Vector3::ProjectOnPlane(Vector3::up(), f));
    Basic(s);
    EXPECT_LE(basic.reorientSpeed, previous + 0.025f + 1e-6f);
    // The second limit eases the jet into level flight. At 40° it is (40 + 10) / 70, about 0.71,
    // and at 4° it is 0.2.
    EXPECT_LE(basic.reorientSpeed, Mathf::InverseLerp(-10.0f, 60.0f, remaining) + 1e-6f);
    previous = basic.reorientSpeed;
  }
  // Eight ticks of 0.025 give 0.2, so the ramp was the active limit throughout and the angle limit
  // never took over.
  EXPECT_NEAR(previous, 8 * 0.025f, 1e-5f);
  // It runs on to the level.
  for (int i = 0; i < 40 * 60 && basic.isReorienting; ++i) Basic(s);
  EXPECT_FALSE(basic.isReorienting);
  EXPECT_NEAR((pose.rotation * Vector3::right()).y, 0.0f, 1e-3f);
}

TEST_F(FlightModelTest, HybridTiltRollsTheJet) {
  Snapshot s = Input(InputScheme::Hybrid);
  s.rotation = {0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 10; ++i) Hybrid(s);
  // The tilt of +1 gives a negative roll delta, and the flaps below move by equal amounts in
  // opposite directions.
  EXPECT_LT(turn.rollDelta, 0.0f);
  // A negative angle about the forward axis: the jet rolls right.
  EXPECT_LT((pose.rotation * Vector3::right()).y, -0.01f);
  EXPECT_FLOAT_EQ(animation.flapLeftRotation, -0.3f);
  EXPECT_FLOAT_EQ(animation.flapRightRotation, 0.3f);
}

// The authored tuning as the server's match scene uses it (an aircraft of
// Speed 3000), from a spawn at half thrust: the jet has full lift, climbs
// with the stick up, dives with it down and turns with it sideways.
TEST(FlightModelDefaultsTest, DefaultTuningLetsAJetClimbDiveAndTurn) {
  const JetMovementData movement{"jetMovement"};
  const BasicMoveData basicMove{"basicControls"};
  FlightParams params;
  params.movement = &movement;
  params.airSupportVelocityCurve = &basicMove.airSupportVelocityCurve;
  params.airSupportHeightCurve = &basicMove.airSupportHeightCurve;
  params.freedomCurve = &basicMove.freedomCurve;
  params.brakingAgility = basicMove.BrakingAgility();
  // Speed 3000 gives a top speed of 3000 × 0.27 × 0.46 = 372.6 at 5 % idle drag, so the spawn
  // speed below is about 186.
  params.thrustClamp = GameUtils::MaxVelocityToJetThrustClamp(3000.0f);
  const float drag = movement.DragIdle();
  // Levelling and turn state start fresh in each call, while pose and physics belong to the
  // caller, so spawn must run before each flight.
  auto fly = [&](Vector2 stick, int ticks, FlightPose& pose, PhysicsState& physics) {
    BasicMoveState basic;
    FlightTurn turn;
    AnimationValues animation;
    Snapshot s;
    s.inputScheme = InputScheme::Basic;
    s.propulsion = 1.0f;
    s.steerDirection = stick;
    for (int i = 0; i < ticks; ++i) BasicFlightStep(params, s, pose, physics, basic, turn, animation);
  };
  auto spawn = [&](FlightPose& pose, PhysicsState& physics) {
    pose = {};
    pose.position = {0.0f, 300.0f, 0.0f};
    physics = {};
    // Must follow the reset of physics above, which clears maxSpeed.
    physics.maxSpeed = params.thrustClamp * (1.0f - drag) / drag;
    physics.velocity = {0.0f, 0.0f, 0.5f * params.thrustClamp * (1.0f - drag) / drag};
  };
  FlightPose pose;
  PhysicsState physics;

  spawn(pose, physics);
  fly({0.0f, 1.0f}, 40, pose, physics);
  EXPECT_FLOAT_EQ(physics.airSupport, 1.0f);
  EXPECT_GT(pose.position.y, 350.0f);
  // The y part of a unit forward vector is the sine of the pitch, and 0.5 is the sine of 30°.
  EXPECT_GT((pose.rotation * Vector3::forward()).y, 0.5f);  // over 30° nose up after a second

  spawn(pose, physics);
  fly({0.0f, -1.0f}, 40, pose, physics);
  EXPECT_LT(pose.position.y, 250.0f);

  spawn(pose, physics);
  fly({1.0f, 0.0f}, 40, pose, physics);
  EXPECT_GT((pose.rotation * Vector3::forward()).x, 0.5f);  // turned right
  EXPECT_NEAR(pose.position.y, 300.0f, 5.0f);
}

// The systems around the model: scheme choice, pause, set-up and reset.
class FlightSystemsTest : public ::testing::Test {
 protected:
  testing::CombatWorld world;
};

TEST_F(FlightSystemsTest, SnapshotsOfAnotherSchemeOrOfAPausedJetMoveNothing) {
  GameObject* jet = world.MakeJet(0, Team::Attacker, JetRole::OfflinePlayer, {0, 100, 0});
  auto* input = jet->GetComponent<InputComponent>();
  auto* physics = jet->GetComponent<PhysicsComponent>();
  const Vector3 position = jet->transform()->position();
  const Vector3 velocity = physics->velocity;

  Snapshot s;
  s.inputScheme = InputScheme::Disabled;
  s.propulsion = 1.0f;
  input->OnSnapshot.Raise(s);
  EXPECT_EQ(jet->transform()->position(), position);
  EXPECT_EQ(physics->velocity, velocity);

  s.inputScheme = InputScheme::Basic;
  // This pause reaches the basic system through OnPause, apart from the physics flag tested
  // further down.
  jet->GetComponent<JetSystemsController>()->SetPause(true);
  input->OnSnapshot.Raise(s);
  EXPECT_EQ(jet->transform()->position(), position);
  jet->GetComponent<JetSystemsController>()->SetPause(false);

  physics->paused = true;
  s.inputScheme = InputScheme::Hybrid;
  input->OnSnapshot.Raise(s);
  EXPECT_EQ(jet->transform()->position(), position);
  physics->paused = false;

  // The same snapshot now moves the jet, which shows that the flag held it still and not an input
  // event without a listener.
  input->OnSnapshot.Raise(s);
  EXPECT_NE(jet->transform()->position(), position);
}

TEST_F(FlightSystemsTest, SetupFixesTopSpeedAndResetStartsAtHalfThrust) {
  GameObject* jet = world.MakeJet(0, Team::Attacker, JetRole::OfflinePlayer, {0, 100, 0},
                                  Quaternion::Euler(0.0f, 90.0f, 0.0f));
  auto* physics = jet->GetComponent<PhysicsComponent>();
  const float clamp = GameUtils::MaxVelocityToJetThrustClamp(300.0f);
  // The fixture's jet has Speed 300, so this is again 37.26.
  EXPECT_FLOAT_EQ(physics->maxSpeed, clamp * 0.95f / 0.05f);
  EXPECT_FLOAT_EQ(physics->thrust, 0.5f * clamp);
  EXPECT_NEAR(physics->velocity.x, 0.5f * physics->maxSpeed, 1e-3f);  // facing +x
  physics->ResetVelocity();
  // Reset derives its speed from half the thrust and ResetVelocity from half of maxSpeed; both
  // come to 18.63.
  EXPECT_NEAR(physics->velocity.x, 0.5f * physics->maxSpeed, 1e-3f);
}

}  // namespace
}  // namespace cv
