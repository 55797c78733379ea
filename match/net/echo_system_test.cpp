/*
 * Tests of the echo, the delayed copy of a jet's colliders that stands on the Echo layer. The
 * plain EchoSystemTest cases check what gets built at the first frame; the EchoReplayTest cases
 * drive ticks and compare the echo with where the jet was. They rely on the global NetTime::tick
 * and one Clock: a case moves the jet, Tick advances the time, and the clock's handlers then
 * record the pose and move the echo.
 */
#include "match/net/echo_system.h"

#include <gtest/gtest.h>

#include "match/net/net_time.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

class EchoSystemTest : public ::testing::Test {
 protected:
  // NetTime::tick is global, so every case has to start it afresh.
  void SetUp() override { NetTime::Reset(); }

  // Start runs at the first frame.
  void FirstFrame() { runtime.Step(0.025); }

  // One tick event: the source moves first (as the flight model would), then
  // the clock's handlers run.
  void Tick(std::int32_t delta = 1) {
    // The tick goes up before the event is raised, because handlers take NetTime::tick as the tick
    // just reached.
    NetTime::tick += delta;
    clock.OnTick.Raise(delta);
  }

  // Searches root objects only, so a hit also shows that the echo does not hang under its jet.
  // Null when there is none.
  GameObject* Echo(const char* name) {
    for (GameObject* root : SceneManager::GetActiveScene()->GetRootGameObjects())
      if (root->name() == name) return root;
    return nullptr;
  }

  // Before the runtime: the echoes' teardown unsubscribes from it.
  Clock clock;
  Runtime runtime;
  Physics physics;
};

TEST_F(EchoSystemTest, CopiesOnlyTheBranchesThatHoldCollisionComponents) {
  GameObject* jet = GameObject::Create("Jet");
  jet->transform()->SetPosition({1, 2, 3});
  GameObject::Create("Visuals", jet->transform());  // no collider: left out
  GameObject* hull = GameObject::Create("Hull", jet->transform());
  hull->transform()->SetLocalPosition({0, 1, 0});
  auto* box = hull->AddComponent<BoxCollider>();
  box->SetCenter({0, 0.5f, 1});
  box->SetSize({2, 3, 4});
  // The clock has to be set before FirstFrame, where Start runs and the echo is built.
  jet->AddComponent<EchoSystem>()->clock = &clock;
  FirstFrame();

  GameObject* echo = Echo("Echo Jet");
  ASSERT_NE(echo, nullptr);
  EXPECT_EQ(jet->GetComponent<EchoSystem>()->controller(), echo->GetComponent<EchoController>());
  EXPECT_EQ(echo->layer(), PhysicsLayer::Echo);
  EXPECT_EQ(echo->transform()->position(), (Vector3{1, 2, 3}));
  ASSERT_EQ(echo->transform()->childCount(), 1);
  GameObject* echoHull = echo->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(echoHull->name(), "Hull");
  EXPECT_EQ(echoHull->layer(), PhysicsLayer::Echo);
  EXPECT_EQ(echoHull->transform()->localPosition(), (Vector3{0, 1, 0}));
  auto* copy = echoHull->GetComponent<BoxCollider>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->center(), box->center());
  EXPECT_EQ(copy->size(), box->size());
  EXPECT_EQ(echo->GetComponentsInChildren<ColliderComponent>().size(), 1u);
}

// With no collider anywhere in the tree the controller stays null, and the tick raised afterwards
// must not bring one into being.
TEST_F(EchoSystemTest, NothingToCopyMeansNoEchoAndNoRecording) {
  GameObject* jet = GameObject::Create("Bare");
  GameObject::Create("Child", jet->transform());
  auto* system = jet->AddComponent<EchoSystem>();
  system->clock = &clock;
  FirstFrame();
  Tick();
  EXPECT_EQ(system->controller(), nullptr);
  EXPECT_EQ(Echo("Echo Bare"), nullptr);
}

class EchoReplayTest : public EchoSystemTest {
 protected:
  void SetUp() override {
    EchoSystemTest::SetUp();
    jet = GameObject::Create("Jet");
    jet->AddComponent<SphereCollider>();
    jet->AddComponent<EchoSystem>()->clock = &clock;
    FirstFrame();
    echo = Echo("Echo Jet");
    ASSERT_NE(echo, nullptr);
    // Recording and playback each follow the clock on their own, hence two handlers; playback goes
    // on when the jet's system is disabled.
    ASSERT_EQ(clock.OnTick.Count(), 2u);
  }
  // The pose for a tick on a straight line, 2 units a tick: At(30) is x = 60. A lag that is wrong
  // by one tick shows up as 2 units.
  static Vector3 At(std::int32_t tick) { return {static_cast<float>(tick) * 2.0f, 0, 0}; }
  GameObject* jet = nullptr;
  GameObject* echo = nullptr;
};

TEST_F(EchoReplayTest, TrailsTheSourceByTwentyEightTicks) {
  for (int i = 0; i < 100; ++i) {
    jet->transform()->SetPosition(At(NetTime::tick + 1));
    Tick();
    // The pose taken at tick 1 is in force from tick 29. Up to 28 the echo has nothing to show; at
    // 29 it stands at At(1), x = 2.
    if (NetTime::tick < EchoSystem::Delay + 1) {
      EXPECT_EQ(echo->transform()->position(), Vector3::zero()) << NetTime::tick;  // where it was built
    } else {
      EXPECT_EQ(echo->transform()->position(), At(NetTime::tick - EchoSystem::Delay)) << NetTime::tick;
    }
  }
  // About the 29 snapshots ahead and in force, no history.
  int held = 0;
  for (auto p : echo->GetComponent<EchoController>()->snapshots.GetRange(INT32_MIN, INT32_MAX)) {
    (void)p;
    ++held;
  }
  // At tick 100 the poses for 100 to 128 make 29; the bound of 30 leaves room for one more.
  EXPECT_LE(held, EchoSystem::Delay + 2);
}

TEST_F(EchoReplayTest, ARayOnTheEchoLayerFindsWhereTheJetWas) {
  for (int i = 0; i < 60; ++i) {
    jet->transform()->SetPosition(At(NetTime::tick + 1));
    Tick();
  }
  // Brings the moved transforms into the physics world, which the rays query.
  physics.SyncTransforms();
  // At tick 60 this is At(32), x = 64, while the jet is at x = 120. The second ray goes down over
  // the jet and misses only because the jet's own collider is not on the Echo layer.
  const Vector3 then = At(NetTime::tick - EchoSystem::Delay);
  const auto hit = physics.World().Raycast(then + Vector3{0, 10, 0}, Vector3::down(), 20.0f,
                                           LayerMask::Bit(PhysicsLayer::Echo));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(ColliderComponent::Of(hit->collider)->gameObject(), echo);
  EXPECT_FALSE(physics.World()
                   .Raycast(jet->transform()->position() + Vector3{0, 10, 0}, Vector3::down(), 20.0f,
                            LayerMask::Bit(PhysicsLayer::Echo))
                   .has_value());
}

TEST_F(EchoReplayTest, AClockJumpRecordsOneSnapshotAndTheEchoBlendsAcrossTheGap) {
  for (int i = 0; i < 40; ++i) {
    jet->transform()->SetPosition(At(NetTime::tick + 1));
    Tick();
  }
  jet->transform()->SetPosition(At(NetTime::tick + 3));
  Tick(3);  // ticks 41..43: only 43 + 28 is recorded
  // Tick 40 was stored at 68 and tick 43 at 71, so 69 and 70 have no entry of their own.
  int recorded = 0;
  for (auto p : echo->GetComponent<EchoController>()->snapshots.GetRange(69, 72)) {
    (void)p;
    ++recorded;
  }
  EXPECT_EQ(recorded, 1);
  for (int i = 0; i < 30; ++i) {
    jet->transform()->SetPosition(At(NetTime::tick + 1));
    Tick();
  }
  // The steady motion makes the blend across 68..71 land on the line too.
  for (int i = 0; i < 4; ++i) {
    jet->transform()->SetPosition(At(NetTime::tick + 1));
    Tick();
    EXPECT_EQ(echo->transform()->position(), At(NetTime::tick - EchoSystem::Delay));
  }
}

TEST_F(EchoReplayTest, AStandingEchoHoldsTheLastPoseAndDiesWithItsSource) {
  jet->transform()->SetPosition({5, 0, 0});
  Tick();
  // Ends the recording after the pose of tick 1, which is in force from 29. The 60 ticks run well
  // past that with nothing newer to move to.
  jet->GetComponent<EchoSystem>()->SetEnabled(false);
  for (int i = 0; i < 60; ++i) Tick();
  EXPECT_EQ(echo->transform()->position(), (Vector3{5, 0, 0}));
  // A Ref turns false once its object is destroyed, which the raw pointer could not tell.
  Ref<GameObject> echoRef(echo);
  Destroy(jet);
  runtime.Step(0.025);
  runtime.Step(0.025);
  EXPECT_FALSE(echoRef);
}

}  // namespace
}  // namespace cv
