// The chase camera's zoom and shake and the spectator viewpoints, on the
// manual clock.
#include "combat/visuals/jet_camera.h"

#include <gtest/gtest.h>

#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "combat/weapons/guns.h"
#include "platform/render/camera.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

// A player jet of the defending team with three lives, a camera hanging under it and a full rig.
// The configuration uses round numbers so that the tests can work out zoom and shake by hand, and
// the seeded random source makes the shake repeatable.
class JetCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    jet = GameObject::Create("Jet");
    jet->AddComponent<PlayerJetComponent>();
    jet->AddComponent<TeamComponent>()->team = Team::Defender;
    gun = jet->AddComponent<MachineGunComponent>();
    body = jet->AddComponent<PhysicsComponent>();
    body->velocity = {0, 0, 200};
    body->airSupport = 1.0f;
    health = jet->AddComponent<HealthComponent>();
    health->Initialize(100, 3);
    GameObject* eye = GameObject::Create("MatchCamera", jet->transform());
    camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 60.0f;
    eye->AddComponent<MainCameraComponent>();

    auto& c = data.MutableConfig();
    c.ZoomedInFov = 40.0f;
    c.ZoomOutDelay = 0.1f;
    c.ZoomLerpAnimationFactor = 0.5f;
    c.ShakeVelocity = 0.1f;
    c.ShakeAngleVariance = 10.0f;
    system = jet->AddComponent<JetCameraSystem>();
    system->jetCameraData = &data;
    system->random = &random;
    system->jetDisplacement = jet->transform();
    auto node = [&](const char* name, Transform* parent) { return GameObject::Create(name, parent)->transform(); };
    system->targetCameraPosition = node("CameraPosition", jet->transform());
    system->targetCameraLookAt = node("CameraLookAt", jet->transform());
    system->targetShakePivot = node("ShakePivot", jet->transform());
    system->targetShakePosition = node("ShakePosition", system->targetShakePivot.Get());
    // Runs after the data and the nodes are assigned, because setup places the nodes from the data
    // and skips whatever is missing.
    system->SystemSetup();
  }
  // The clock moves first, so the hand-called update reads this step's delta time.
  void Frame(double dt) {
    runtime.Step(dt);
    system->SystemUpdate();
  }

  Runtime runtime;
  RandomSource random{7};
  JetCameraData data;
  GameObject* jet = nullptr;
  MachineGunComponent* gun = nullptr;
  PhysicsComponent* body = nullptr;
  HealthComponent* health = nullptr;
  Camera* camera = nullptr;
  JetCameraSystem* system = nullptr;
};

TEST_F(JetCameraTest, TheRigIsPlacedFromTheConfiguration) {
  EXPECT_EQ(system->targetCameraPosition->localPosition(), Vector3(0, 0, -data.CameraPositionDistance()));
  EXPECT_EQ(system->targetCameraLookAt->localPosition(), Vector3(0, 0, data.CameraLookAtDistance()));
  EXPECT_EQ(system->targetShakePosition->position(), system->targetCameraPosition->position());
  EXPECT_EQ(system->camera(), camera);
  Frame(0.02);
  // The camera sits behind the jet and looks ahead of it.
  EXPECT_LT(camera->transform()->position().z, -10.0f);
  EXPECT_GT(camera->transform()->forward().z, 0.99f);
}

TEST_F(JetCameraTest, OneFrameOfFireZoomsForTheDelayThenBack) {
  gun->shooting = true;
  Frame(0.03);
  // The target is 40 and the factor 0.5, so one frame covers half of the 20 between.
  EXPECT_FLOAT_EQ(camera->fieldOfView, 50.0f);
  gun->shooting = false;
  // The delay (0.1 s) holds the zoom for three more 0.03 s frames.
  for (int i = 0; i < 3; ++i) {
    // Firing set the delay to 0.1 and these frames leave 0.07, 0.04 and 0.01, so the view still
    // narrows, to 45, 42.5 and 41.25.
    const float before = camera->fieldOfView;
    Frame(0.03);
    EXPECT_LT(camera->fieldOfView, before) << i;
  }
  // The next frame takes the delay below zero, and from there the gap to 60 halves twenty times.
  for (int i = 0; i < 20; ++i) Frame(0.03);
  EXPECT_NEAR(camera->fieldOfView, 60.0f, 0.01f);
}

// The interval is 0.1 s and a frame 0.03 s. The fourth frame reaches 0.12 and carries 0.02 over,
// so only three more frames are needed to reach 0.11 on the seventh. Zeroing the tick instead
// would give the eighth.
TEST_F(JetCameraTest, ANewShakeAngleOnTheFourthAndSeventhFrame) {
  std::vector<int> changes;
  Quaternion last = system->targetShakePivot->localRotation();
  for (int frame = 1; frame <= 8; ++frame) {
    Frame(0.03);
    const Quaternion now = system->targetShakePivot->localRotation();
    if (now != last) changes.push_back(frame);
    last = now;
  }
  EXPECT_EQ(changes, (std::vector<int>{4, 7}));
}

TEST_F(JetCameraTest, TheFirstFrameMeasuresNoAccelerationAndLostLiftShakes) {
  Frame(0.02);
  EXPECT_EQ(system->lastAcceleration, 0.0f);
  // With no acceleration the bell is read at the low peak itself, 40, and scaled by 0.5 * 0.3. The
  // result is close to zero, so nearly all the weight in the second half of the test comes from
  // the lost lift.
  const float fullLift = JetCameraSystem::Normal(data.ShakePeakLowAcceleration()) * 0.15f;
  EXPECT_NEAR(system->shakeWeight, fullLift, 1e-6f);
  body->airSupport = 0.0f;
  Frame(0.02);
  EXPECT_NEAR(system->shakeWeight, fullLift + 0.7f, 1e-6f);
  EXPECT_FLOAT_EQ(JetCameraSystem::Normal(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(JetCameraSystem::Normal(2.0f), 0.5f);
}

// The player is a defender, so A (no team) and C (defender) are collected and B (attacker) is left
// out. The list is made on the first frame without lives, so the viewpoints have to exist before
// that frame.
TEST_F(JetCameraTest, WithoutLivesTheCameraUsesTheViewpointsOfItsTeamOrOfNone) {
  auto viewpoint = [&](const char* name, Team team, const Vector3& at) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* dead = go->AddComponent<DeadCameraComponent>();
    dead->CameraPosition = go->transform();
    if (team != Team::None) {
      auto* t = go->AddComponent<TeamComponent>();
      t->team = team;
      dead->TeamComponent = t;
    }
    return go;
  };
  GameObject* a = viewpoint("A", Team::None, {100, 200, 0});
  viewpoint("B", Team::Attacker, {0, 300, 0});
  GameObject* c = viewpoint("C", Team::Defender, {-100, 400, 0});
  health->lives = 0;
  Frame(0.02);
  EXPECT_EQ(camera->transform()->position(), Vector3(100, 200, 0));
  DestroyImmediate(a);
  Frame(0.02);
  EXPECT_EQ(camera->transform()->position(), Vector3(-100, 400, 0));
  // Nothing was destroyed in between, so the camera must stay on C and not move on to another
  // entry.
  Frame(0.02);
  EXPECT_EQ(camera->transform()->position(), Vector3(-100, 400, 0));
  DestroyImmediate(c);
  // A position no viewpoint has: finding it unchanged shows that the camera is left alone once the
  // viewpoints have run out.
  camera->transform()->SetPosition({1, 2, 3});
  Frame(0.02);
  EXPECT_TRUE(system->noMoreCameras);
  EXPECT_EQ(camera->transform()->position(), Vector3(1, 2, 3));
}

TEST(DeadCameraSystemTest, ViewpointsPanFiveDegreesASecond) {
  Runtime runtime;
  GameObject* pan = GameObject::Create("Pan");
  pan->AddComponent<DeadCameraSystem>();
  // Ten steps of 0.1 s make one second. The tolerance absorbs the rounding of adding 0.5° ten
  // times.
  for (int i = 0; i < 10; ++i) runtime.Step(0.1);
  EXPECT_NEAR(pan->transform()->eulerAngles().y, 5.0f, 0.01f);
}

TEST(JetCameraDataTest, TheRecordReadsItsConfigurationByName) {
  JetCameraData data;
  const auto documents = OrderedJson::parse(
      R"({"PlayerCamera": {"ZoomedInFov": 45, "PositionDistance": 30, "EnemyReticleSize": {"Min": 10, "Max": 90}}})");
  ASSERT_TRUE(data.LoadFrom(documents));
  EXPECT_EQ(data.ZoomedInFov(), 45.0f);
  EXPECT_EQ(data.CameraPositionDistance(), 30.0f);
  EXPECT_EQ(data.EnemyReticleSize().Max, 90.0f);
  EXPECT_EQ(data.ZoomOutDelay(), JetCameraConfig{}.ZoomOutDelay);  // absent: authored default
  // A value of the wrong type makes the load fail, and the 45 read before must survive it.
  EXPECT_FALSE(data.LoadFrom(OrderedJson::parse(R"({"PlayerCamera": {"ZoomedInFov": "wide"}})")));
  EXPECT_EQ(data.ZoomedInFov(), 45.0f);
}

}  // namespace
}  // namespace cv
