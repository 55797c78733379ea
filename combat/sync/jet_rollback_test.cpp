/*
 * Exercises JetRollbackSystem on one own jet without a real network. The fake transport loops what
 * the router sends back to its own handlers, so a test sends a route event stamped with
 * NetTime::tick and then steps the world's clock until the effect is due. Other tests fill the
 * prediction timeline by hand and call the handlers directly, which fixes the compare tick
 * exactly. Tolerance and the two counters are static and outlive a jet, so the fixture sets
 * tolerance around each test and relies on Initialize to zero the counters.
 */
#include "combat/sync/jet_rollback.h"

#include <gtest/gtest.h>

#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "combat/sync/missile_sync.h"
#include "combat/testing/combat_fixture.h"
#include "combat/weapons/missile_component.h"
#include "combat/weapons/missile_movement_system.h"
#include "match/net/models.h"
#include "match/net/net_time.h"
#include "match/testing/fake_transport.h"

namespace cv {
namespace {

class RollbackTest : public ::testing::Test {
 protected:
  // The clock and router are null while AddComponent runs, so Initialize comes last: only then can
  // the system listen on the routes of jet 0 that the tests send to.
  void SetUp() override {
    JetRollbackSystem::tolerance = 5.0f;
    transport.loopbackFrom = connection;
    router.OnEnable();
    own = world.MakeJet(0, Team::Attacker, JetRole::DevicePlayer, {0, 100, 0});
    rollback = own->AddComponent<JetRollbackSystem>();
    rollback->clock = &world.clock;
    rollback->router = &router;
    rollback->Initialize(0);
  }
  void TearDown() override { JetRollbackSystem::tolerance = 5.0f; }

  // A recorded prediction, as the late-snapshot hook makes them.
  void RecordAt(std::int32_t tick, const Vector3& position) {
    JetSyncArgs state;
    state.position = position;
    rollback->snapshots.Add(tick, state);
  }

  // The router outlives the jets, whose systems unregister their routes.
  testing::FakeTransport transport;
  std::shared_ptr<testing::FakeConnection> connection = std::make_shared<testing::FakeConnection>(1);
  Router router{&transport};
  testing::CombatWorld world;
  GameObject* own = nullptr;
  JetRollbackSystem* rollback = nullptr;
};

TEST_F(RollbackTest, ServerHealLandsTwelveTicksLateOnTheOwnJetAndSixteenOnARemoteJet) {
  GameObject* other = world.MakeJet(1, Team::Defender, JetRole::DeviceRemote, {50, 100, 0});
  auto* remote = other->AddComponent<JetRemoteSystem>();
  remote->clock = &world.clock;
  remote->router = &router;
  remote->id = 1;
  // Subscribe gave up when the component was added, as clock and router were still null. Switching
  // it off and on runs Subscribe again with both set.
  remote->SetEnabled(false);
  remote->SetEnabled(true);

  HealthComponent* ownHealth = own->GetComponent<HealthComponent>();
  HealthComponent* otherHealth = other->GetComponent<HealthComponent>();
  ownHealth->health = 50.0f;
  otherHealth->health = 50.0f;

  // Both heals carry stamp 100, so the two due ticks differ only by each system's delay.
  NetTime::tick = 100;
  router.SendEvent("jet#0/heal", Models::Float(20.0f));
  router.SendEvent("jet#1/heal", Models::Float(20.0f));

  // -1 means not healed yet; the guard in the loop keeps the first tick at which health has risen.
  std::int32_t ownHealedAt = -1, otherHealedAt = -1;
  for (std::int32_t t = 101; t <= 120; ++t) {
    world.Tick();
    ASSERT_EQ(NetTime::tick, t);
    if (ownHealedAt < 0 && ownHealth->health > 50.0f) ownHealedAt = t;
    if (otherHealedAt < 0 && otherHealth->health > 50.0f) otherHealedAt = t;
  }
  // 100 + 12 for the own jet, against 100 + 16 for the replayed one.
  EXPECT_EQ(ownHealedAt, 112);
  EXPECT_EQ(otherHealedAt, 116);
  // 50 + 20, checked at tick 120, so a heal applied a second time would show.
  EXPECT_FLOAT_EQ(ownHealth->health, 70.0f);
}

TEST_F(RollbackTest, ServerDamageIsTakenAsDealtTwelveTicksLate) {
  HealthComponent* health = own->GetComponent<HealthComponent>();
  health->damageMultiplier = 0.5f;  // already applied on the server
  NetTime::tick = 200;
  router.SendEvent("jet#0/damage", JetDamageArgs{DamageSource{3, DamageType::Missile}, 30.0f});
  // Up to tick 211 nothing may happen; the next tick, 212, is 200 + 12.
  world.Tick(11);
  EXPECT_FLOAT_EQ(health->health, 100.0f);
  world.Tick();
  // The full 30 is taken: applying the multiplier again would take 15 and leave 85.
  EXPECT_FLOAT_EQ(health->health, 70.0f);
  EXPECT_FLOAT_EQ(health->DamageBy(3), 30.0f);
}

// `offset` is the distance on z between the server's position and the interpolated prediction.
struct ToleranceCase {
  float tolerance;
  float offset;
  bool corrects;
};

class RollbackToleranceTest : public RollbackTest, public ::testing::WithParamInterface<ToleranceCase> {};

TEST_P(RollbackToleranceTest, ComparesTheServerWithThePredictionTwelveTicksBack) {
  const ToleranceCase c = GetParam();
  JetRollbackSystem::tolerance = c.tolerance;
  NetTime::tick = 105;
  // Predicted 0 at tick 88 and 10 at 90: at the compare tick 89 the jet was at 5.
  RecordAt(88, {0, 0, 0});
  // The server's stamp 101 gives compare tick 101 - 12 = 89, half-way between the two records,
  // hence z = 5. No record sits on 89 itself, so the result depends on interpolation.
  RecordAt(90, {0, 0, 10});
  JetSyncArgs server;
  server.position = {0, 0, 5 + c.offset};
  server.rotation = Quaternion::Euler(0, 90, 0);
  server.velocity = {1, 2, 3};
  rollback->HandleSync(101, server);

  EXPECT_EQ(JetRollbackSystem::rollbackCount, c.corrects ? 1 : 0);
  EXPECT_EQ(JetRollbackSystem::fineCount, c.corrects ? 0 : 1);
  if (c.corrects) {
    // No input is stored, so nothing moves the jet on from the server's state.
    EXPECT_EQ(own->transform()->position(), server.position);
    EXPECT_EQ(own->GetComponent<PhysicsComponent>()->velocity, server.velocity);
    EXPECT_TRUE(rollback->snapshots.Empty());
  } else {
    // The hand-made records never moved the jet, so finding it at its spawn position shows that
    // the snapshot left it alone.
    EXPECT_EQ(own->transform()->position(), Vector3(0, 100, 0));
    EXPECT_FALSE(rollback->snapshots.Empty());
  }
}

// A deviation equal to the tolerance already corrects. The equal cases are exact in float (10 - 5
// and 55 - 5), so rounding can't tip them. The pairs at 50 show that the changed tolerance is the
// one used.
INSTANTIATE_TEST_SUITE_P(Deviation, RollbackToleranceTest,
                         ::testing::Values(ToleranceCase{5.0f, 4.9f, false}, ToleranceCase{5.0f, 5.0f, true},
                                           ToleranceCase{50.0f, 49.0f, false}, ToleranceCase{50.0f, 50.0f, true}));

TEST_F(RollbackTest, SnapshotBeforeTheRecordedHistoryIsNeitherCountedNorActedOn) {
  RecordAt(90, {0, 0, 0});
  JetSyncArgs server;
  server.position = {0, 0, 500};
  rollback->HandleSync(101, server);  // compare tick 89
  EXPECT_EQ(JetRollbackSystem::rollbackCount, 0);
  EXPECT_EQ(JetRollbackSystem::fineCount, 0);
  // One record exactly on the compare tick is enough; no neighbour is needed to interpolate.
  rollback->HandleSync(102, server);  // compare tick 90
  EXPECT_EQ(JetRollbackSystem::rollbackCount, 1);
}

TEST_F(RollbackTest, FlyingJetRecordsEveryTickAndReSimulatesAfterACorrection) {
  auto* input = own->GetComponent<InputComponent>();
  input->buffer.inputScheme = InputScheme::Basic;
  input->buffer.propulsion = 1.0f;
  input->Flush();  // in force from tick 4
  for (int i = 0; i < 30; ++i) world.Tick();
  const Vector3 predictedNow = own->transform()->position();
  std::int32_t recorded = 0;
  for (auto p : rollback->snapshots.GetRange(INT32_MIN, INT32_MAX)) {
    (void)p;
    ++recorded;
  }
  EXPECT_GT(recorded, 12);

  // The server puts the jet 100 units aside at tick 20: the ten ticks since
  // are flown again from there, and recorded under the current tick.
  JetSyncArgs server;
  server.position = own->transform()->position() + Vector3(100, 0, 0);
  server.rotation = own->transform()->rotation();
  server.velocity = own->GetComponent<PhysicsComponent>()->velocity;
  // Replaces the position taken at tick 30 with the predicted one at tick 20, moved 100 on x. The
  // deviation at the compare tick is then 100, far over the tolerance of 5.
  rollback->snapshots.Lerp(20.0f, [&](const auto& a, const auto& b, float f) {
    server.position = Vector3::Lerp(a.data.position, b.data.position, f) + Vector3(100, 0, 0);
  });
  // Stamp 32 gives compare tick 20, though the local clock stands at 30.
  rollback->HandleSync(32, server);
  EXPECT_EQ(JetRollbackSystem::rollbackCount, 1);
  std::int32_t fresh = 0;
  for (auto p : rollback->snapshots.GetRange(INT32_MIN, INT32_MAX)) {
    EXPECT_EQ(p.tick, 30);
    ++fresh;
  }
  // One record for each re-simulated tick, 21 to 30. The old history must be gone, or records with
  // earlier ticks would turn up in the loop.
  EXPECT_EQ(fresh, 10);
  EXPECT_NEAR(own->transform()->position().x, predictedNow.x + 100.0f, 1.0f);
  EXPECT_NEAR(own->transform()->position().z, predictedNow.z, 1.0f);

  // History older than the rollback limit is dropped as the clock runs.
  for (int i = 0; i < rollback->rollbackLimit + 5; ++i) world.Tick();
  std::int32_t oldest = INT32_MAX;
  for (auto p : rollback->snapshots.GetRange(INT32_MIN, INT32_MAX)) oldest = std::min(oldest, p.tick);
  // After 65 more ticks the clock is at 95, so nothing before 95 - 60 - 1 = 34 may remain, the
  // records at 30 included.
  EXPECT_GE(oldest, NetTime::tick - rollback->rollbackLimit - 1);
}

TEST_F(RollbackTest, LocalMissileDealsNothingAndIsHandedOverToTheServersCopy) {
  GameObject* missile = GameObject::Create("Missile");
  missile->transform()->SetPosition({0, 0, 0});
  auto* component = missile->AddComponent<MissileComponent>();
  auto* movement = missile->AddComponent<MissileMovementSystem>();
  auto* remote = missile->AddComponent<MissileRemoteSystem>();
  // Starts disabled, so that finding it enabled later proves the hand-over did it.
  remote->SetEnabled(false);
  GameObject* stray = GameObject::Create("Stray");
  auto* strayComponent = stray->AddComponent<MissileComponent>();

  rollback->HandleLocalMissile(component, 3);
  rollback->HandleLocalMissile(strayComponent, 4);
  EXPECT_EQ(component->damageMultiplier, 0.0f);
  EXPECT_EQ(strayComponent->damageMultiplier, 0.0f);

  NetTime::tick = 50;
  JetShootMissileArgs unknown;
  unknown.shotIndex = 9;
  router.SendEvent("jet#0/shootMissile", unknown);  // nobody waits for shot 9
  JetShootMissileArgs launch;
  launch.shotIndex = 3;
  launch.id = 77;
  launch.position = {0, 0, 32};
  router.SendEvent("jet#0/shootMissile", launch);
  EXPECT_FALSE(movement->enabled());
  EXPECT_TRUE(remote->enabled());
  EXPECT_EQ(remote->Id(), 77);
  // The callback is used up by its own launch event, while shot 4 goes on waiting.
  EXPECT_EQ(rollback->missileCallbacks.count(3), 0u);
  EXPECT_EQ(rollback->missileCallbacks.count(4), 1u);

  // Blended from tick 50 to the server's pose at 66.
  NetTime::tick = 49;
  for (int i = 0; i < 9; ++i) world.Tick();  // tick 58: half-way
  EXPECT_NEAR(missile->transform()->position().z, 16.0f, 0.01f);
  // Eight more steps reach tick 66, the end of the blend.
  for (int i = 0; i < 8; ++i) world.Tick();
  EXPECT_NEAR(missile->transform()->position().z, 32.0f, 0.01f);

  // The stray one never hears from the server and keeps flying harmlessly.
  EXPECT_TRUE(stray->GetComponent<MissileComponent>() != nullptr);
  EXPECT_EQ(strayComponent->damageMultiplier, 0.0f);
}

TEST_F(RollbackTest, DisablingUnregistersTheOwnJetRoutes) {
  EXPECT_TRUE(router.HasRoute("jet#0/sync"));
  EXPECT_TRUE(router.HasRoute("jet#0/heal"));
  // The own jet doesn't listen for flares, unlike a JetRemoteSystem.
  EXPECT_FALSE(router.HasRoute("jet#0/useFlare"));
  rollback->SetEnabled(false);
  for (const char* r : {"jet#0/sync", "jet#0/shootMissile", "jet#0/damage", "jet#0/heal"}) EXPECT_FALSE(router.HasRoute(r)) << r;
}

}  // namespace
}  // namespace cv
