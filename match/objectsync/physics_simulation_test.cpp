#include "match/objectsync/physics_simulation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "match/objectsync/vector_ext.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"
#include "platform/scene/time.h"

namespace cv {
namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 0.005f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A ball of radius 0.5 at the origin and, optionally, a wall whose face is at
// x = wallFace, facing -x.
class PhysicsSimulationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ball = GameObject::Create("Ball");
    body = ball->AddComponent<Rigidbody>();
    body->SetIsKinematic(false);
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
  }

  void AddWall(float wallFace) {
    GameObject* wall = GameObject::Create("Wall");
    wall->transform()->SetPosition({wallFace + 1.0f, 0.0f, 0.0f});
    wall->AddComponent<BoxCollider>()->SetSize({2.0f, 20.0f, 20.0f});
    physics.SyncTransforms();
  }

  Runtime runtime;
  Physics physics;
  GameObject* ball = nullptr;
  Rigidbody* body = nullptr;
};

// A scene's own hand step, each fixed step.
class HandStepped final : public Component {
 public:
  int steps = 0;

 protected:
  void FixedUpdate() override {
    ++steps;
    if (auto* body = GetComponent<Rigidbody>()) PhysicsSimulation::SimulateFixedUpdate(*body);
  }
};

TEST_F(PhysicsSimulationTest, AHandSteppedBodyMovesOncePerFixedStep) {
  auto* stepper = ball->AddComponent<HandStepped>();
  body->velocity = {2, 0, 0};
  body->angularVelocity = {0, 1, 0};
  const float dt = Time::fixedDeltaTime();
  for (int i = 0; i < 10; ++i) runtime.Step(dt);
  ASSERT_GT(stepper->steps, 0);
  // The hand step's motion alone: the world adds none of its own.
  const float n = static_cast<float>(stepper->steps);
  ExpectNear(ball->transform()->position(), {2 * dt * n, 0, 0}, 1e-4f);
  EXPECT_NEAR(ball->transform()->rotation().eulerAngles().y, dt * n * 57.29578f, 0.01f);
}

TEST_F(PhysicsSimulationTest, AKinematicBodyStaysWhereItIs) {
  body->SetIsKinematic(true);
  body->velocity = {10, 0, 0};
  body->angularVelocity = {0, 1, 0};
  PhysicsSimulation::Simulate(*body, 0.1f);
  ExpectNear(ball->transform()->position(), {0, 0, 0}, 0.0f);
  EXPECT_EQ(ball->transform()->rotation(), Quaternion::identity());
  ExpectNear(body->velocity, {10, 0, 0}, 0.0f);
}

struct WallCase {
  const char* name;
  float gap;  // between the ball's surface and the wall; negative: it sinks in
  Vector3 position;
  Vector3 velocity;
};

class PhysicsSimulationWallTest : public PhysicsSimulationTest, public ::testing::WithParamInterface<WallCase> {};

// The ball moves (10, 0, 5) for 0.1 s, so it would go (1, 0, 0.5). The sweep
// starts 0.1 behind it: 0.089 along the motion for the first case (kept, but
// not stuck), 0.044 for the second (stuck).
TEST_P(PhysicsSimulationWallTest, HitsKeepStopOrSlideTheBody) {
  const WallCase& c = GetParam();
  AddWall(0.5f + c.gap);
  body->velocity = {10, 0, 5};
  PhysicsSimulation::Simulate(*body, 0.1f);
  ExpectNear(ball->transform()->position(), c.position);
  ExpectNear(body->velocity, c.velocity, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, PhysicsSimulationWallTest,
    ::testing::Values(WallCase{"JustInsideIsKeptAndSlides", -0.01f, {0, 0, 0}, {0, 0, 5}},
                      WallCase{"DeeperIsStuck", -0.05f, {0, 0, 0}, {0, 0, 0}},
                      WallCase{"AheadStopsAtTheContact", 0.3f, {0.3f, 0, 0.15f}, {0, 0, 5}},
                      WallCase{"OutOfReachIsNotHit", 5.0f, {1, 0, 0.5f}, {10, 0, 5}}),
    [](const ::testing::TestParamInfo<WallCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsSimulationTest, GravityFallsUnlessTheHeightIsFrozen) {
  physics.World().SetGravity({0, -10, 0});
  body->SetUseGravity(true);
  body->velocity = {2, 1, 0};
  PhysicsSimulation::Simulate(*body, 0.5f);
  // 1 * 0.5 - 0.5 * 10 * 0.25
  ExpectNear(ball->transform()->position(), {1, -0.75f, 0});
  ExpectNear(body->velocity, {2, -4, 0});

  ball->transform()->SetPosition({0, 3, 0});
  body->velocity = {2, 1, 0};
  body->SetConstraints(RigidbodyConstraints::FreezePositionY);
  PhysicsSimulation::Simulate(*body, 0.5f);
  ExpectNear(ball->transform()->position(), {1, 3, 0});
  ExpectNear(body->velocity, {2, 1, 0});
}

TEST_F(PhysicsSimulationTest, SpinTurnsByDegreesAboutUnfrozenAxes) {
  body->angularVelocity = {0, 3.14159265f / 2, 0};  // a quarter turn a second
  PhysicsSimulation::Simulate(*body, 1.0f);
  ExpectNear(ball->transform()->forward(), {1, 0, 0});

  body->SetConstraints(RigidbodyConstraints::FreezeRotationY);
  PhysicsSimulation::Simulate(*body, 1.0f);
  ExpectNear(ball->transform()->forward(), {1, 0, 0});
}

TEST_F(PhysicsSimulationTest, BroadRaycastWidensIntoASphereOnlyWhenTheRayMisses) {
  AddWall(3.0f);
  RaycastHit hit;
  // Straight at the wall: the ray finds it.
  ASSERT_TRUE(PhysicsUtils::BroadRaycast(physics.World(), {0, 0, 0}, {5, 0, 0}, 1.0f, LayerMask::AllLayers, hit));
  EXPECT_NEAR(hit.distance, 3.0f, 0.01f);
  // Beside the wall's edge: only the sphere reaches it; none when its layer is left out.
  const Vector3 beside{0, 10.5f, 0};
  EXPECT_FALSE(physics.World().Raycast(beside, {5, 0, 0}, 5.0f));
  EXPECT_TRUE(PhysicsUtils::BroadRaycast(physics.World(), beside, {5, 0, 0}, 1.0f, LayerMask::AllLayers, hit));
  EXPECT_FALSE(PhysicsUtils::BroadRaycast(physics.World(), beside, {5, 0, 0}, 1.0f, LayerMask::Nothing, hit));
}

TEST(VectorExtTest, PacksAndRotates) {
  ExpectNear(Vector3Ext::NonNormalizedVector2ToNormalizedVector3({0, 0}, -1, 1), {0, -1, 0}, 0.0f);
  // Halfway up the band: length 1, straight along the horizontal direction.
  const Vector2 packed = Vector3Ext::NormalizedVector3ToNonNormalizedVector2({0.6f, 1.0f, 0.8f}, -1, 1);
  EXPECT_NEAR(packed.x, 0.6f, 1e-5f);
  EXPECT_NEAR(packed.y, 0.8f, 1e-5f);
  const Vector3 unpacked = Vector3Ext::NonNormalizedVector2ToNormalizedVector3(packed, 0, 1);
  ExpectNear(unpacked, {0, 1, 0}, 1e-5f);
  const Vector2 turned = Vector2Ext::Rotate({1, 0}, 90);
  EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
  EXPECT_NEAR(turned.y, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace cv
