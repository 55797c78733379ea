// Replication over the real match transports on loopback: a server and a
// device in one process, sharing the match tick (as two synchronised
// machines would), each with its own router and its own copies of the jets,
// missiles and ships.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "combat/assembly/missile_template.h"
#include "combat/convoy/ship.h"
#include "combat/convoy/ship_sync.h"
#include "combat/health/collision_reference.h"
#include "combat/health/health_component.h"
#include "combat/health/jet_health_system.h"
#include "combat/jets/flight_systems.h"
#include "combat/sync/jet_sync.h"
#include "combat/sync/missile_component_sync.h"
#include "combat/sync/missile_sync.h"
#include "combat/assembly/replication_roles.h"
#include "combat/testing/combat_fixture.h"
#include "combat/weapons/jet_missile_system.h"
#include "combat/weapons/missile_movement_system.h"
#include "match/net/client.h"
#include "match/net/echo_system.h"
#include "match/net/router.h"
#include "match/net/server.h"
#include "platform/physics/physics_layers.h"

namespace cv {
namespace {

using namespace std::chrono_literals;

// A missile as the replication sees it; records what the replay did.
class FakeMissile : public Component, public ISyncedMissile {
 public:
  FakeMissile() = default;
  FakeMissile(const FakeMissile& other) : Component(other) {}

  float speed = 0.0f;
  std::string typeId = "missile_default";
  std::int32_t predictDelay = 0;
  TargetableComponent* target = nullptr;
  bool visible = true;
  std::vector<std::string> log;  // "explode@N", "hit@N", "miss(true)@N"

  float GetSpeed() const override { return speed; }
  void SetSpeed(float s) override { speed = s; }
  Event<>& ExplodedEvent() override { return onExploded; }
  Event<>& HitEvent() override { return onHit; }
  Event<bool>& MissedEvent() override { return onMissed; }
  void Explode() override {
    log.push_back("explode@" + std::to_string(NetTime::tick));
    onExploded.Raise();
  }
  void Miss(bool deflected) override {
    log.push_back(std::string("miss(") + (deflected ? "true" : "false") + ")@" + std::to_string(NetTime::tick));
    onMissed.Raise(deflected);
    target = nullptr;
  }
  void RaiseHit() override {
    log.push_back("hit@" + std::to_string(NetTime::tick));
    onHit.Raise();
  }
  void SetupReplay(const std::string& id, std::int32_t delay) override {
    typeId = id;
    predictDelay = delay;
  }
  void SetTarget(TargetableComponent* t) override { target = t; }
  std::int32_t TargetId() const override { return target ? target->id : -1; }
  std::string TypeId() const override { return typeId; }
  void SetVisible(bool v) override { visible = v; }

  Event<> onExploded, onHit;
  Event<bool> onMissed;
};

ServerSettings LoopbackServer() {
  ServerSettings s;
  s.port = 0;
  s.bindAddress = "127.0.0.1";
  s.disconnectTimeoutMs = 2000;
  s.pingIntervalMs = 50;
  return s;
}

class ReplicationLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.OnEnable();
    serverRouter.OnEnable();
    client.OnEnable();
    deviceRouter.OnEnable();
    std::optional<ConnectResult> result;
    client.Connect("127.0.0.1", server.Port(), [&](const ConnectResult& r) { result = r; });
    ASSERT_TRUE(PumpUntil([&] { return result.has_value() && server.ConnectionCount() == 1; }));
    ASSERT_TRUE(result->Succeeded()) << result->error;
  }

  void Frame() {
    server.Update();
    client.Update();
    client.LateUpdate();
    server.LateUpdate();
  }

  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      Frame();
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }

  // One tick of the match on both machines: the clock, the physics, what the
  // tick sent goes out and whatever arrived is delivered, then the frame's
  // component updates.
  // A tick of the server, then frames until every datagram either side sent
  // has arrived (at least three): on a busy machine loopback can take longer
  // than three short frames, and a late snapshot would shift the replay.
  void Tick() {
    world.Tick(1);
    const auto limit = std::chrono::steady_clock::now() + 2s;
    for (int i = 0; i < 3 || (!Delivered() && std::chrono::steady_clock::now() < limit); ++i) {
      Frame();
      std::this_thread::sleep_for(200us);
    }
    world.runtime->Step(Clock::DeltaTime);
  }
  bool Delivered() const {
    const UdpStatistics fromServer = server.Statistics(), fromClient = client.Statistics();
    return fromClient.packetsReceived >= fromServer.packetsSent && fromServer.packetsReceived >= fromClient.packetsSent;
  }

  // Both machines share one physics world here, so the server's jet and the
  // device's copy of it would "crash" into each other: no crash detection.
  static void SeparateMachines(GameObject& jet) {
    if (auto* health = jet.GetComponent<JetHealthSystem>()) health->SetEnabled(false);
  }

  GameObject* ServerJet(std::int32_t id) {
    GameObject* jet = world.MakeJet(id, Team::Attacker, JetRole::ServerBot, {0, 100, 0});
    auto& input = jet->GetComponent<InputComponent>()->buffer;
    input.inputScheme = InputScheme::Basic;
    input.propulsion = 1.0f;
    input.steerActive = true;
    input.steerDirection = {0.3f, 0.1f};
    ApplyReplicationRole(*jet, JetRole::ServerBot, &serverRouter);
    SeparateMachines(*jet);
    return jet;
  }
  GameObject* DeviceJet(std::int32_t id) {
    GameObject* jet = world.MakeJet(id, Team::Attacker, JetRole::DeviceRemote, {0, 0, -500});
    ApplyReplicationRole(*jet, JetRole::DeviceRemote, &deviceRouter);
    SeparateMachines(*jet);
    return jet;
  }

  // The transports and routers outlive the jets that use them.
  Server server{LoopbackServer()};
  Client client;
  Router serverRouter{&server};
  Router deviceRouter{&client};
  testing::CombatWorld world;
};

TEST_F(ReplicationLoopbackTest, ARemoteJetIsShownSixteenTicksBehindTheServer) {
  GameObject* serverJet = ServerJet(3);
  GameObject* deviceJet = DeviceJet(3);
  world.runtime->Step(Clock::DeltaTime);
  std::map<std::int32_t, Vector3> serverAt;
  std::map<std::int32_t, Vector3> velocityAt;
  int compared = 0;
  for (int i = 0; i < 80; ++i) {
    Tick();
    serverAt[NetTime::tick] = serverJet->transform()->position();
    velocityAt[NetTime::tick] = serverJet->GetComponent<PhysicsComponent>()->velocity;
    // Snapshots leave on even ticks, so on even ticks the device sits exactly
    // on the one stamped 16 ticks earlier.
    if (NetTime::tick >= 40 && NetTime::tick % 2 == 0) {
      const Vector3 expected = serverAt.at(NetTime::tick - RemoteReplayDelay);
      const Vector3 shown = deviceJet->transform()->position();
      EXPECT_NEAR(shown.x, expected.x, 1e-3f) << NetTime::tick;
      EXPECT_NEAR(shown.y, expected.y, 1e-3f) << NetTime::tick;
      EXPECT_NEAR(shown.z, expected.z, 1e-3f) << NetTime::tick;
      EXPECT_EQ(deviceJet->GetComponent<PhysicsComponent>()->velocity, velocityAt.at(NetTime::tick - RemoteReplayDelay));
      ++compared;
    }
  }
  EXPECT_EQ(compared, 21);
  // The server jet moved: the comparison was not of two resting jets.
  EXPECT_GT(Vector3::Distance(serverAt.at(40), serverAt.at(80)), 10.0f);
}

TEST_F(ReplicationLoopbackTest, DamageAndHealArriveSixteenTicksLateAndUnscaled) {
  GameObject* serverJet = ServerJet(1);
  GameObject* deviceJet = DeviceJet(1);
  world.runtime->Step(Clock::DeltaTime);
  auto* serverHealth = serverJet->GetComponent<HealthComponent>();
  auto* deviceHealth = deviceJet->GetComponent<HealthComponent>();
  deviceHealth->damageMultiplier = 0.5f;
  const float full = deviceHealth->Health();
  NetTime::tick = 100;
  serverHealth->DamageInternal({4, DamageType::MachineGun}, 30.0f);
  std::int32_t landed = -1;
  for (int i = 0; i < 20 && landed < 0; ++i) {
    Tick();
    if (deviceHealth->Health() != full) landed = NetTime::tick;
  }
  EXPECT_EQ(landed, 116);
  EXPECT_FLOAT_EQ(deviceHealth->Health(), full - 30.0f);
  EXPECT_EQ(deviceHealth->DamageBy(4), 30.0f);

  serverHealth->Heal(10.0f);
  const std::int32_t healStamp = NetTime::tick;
  landed = -1;
  for (int i = 0; i < 20 && landed < 0; ++i) {
    Tick();
    if (deviceHealth->Health() != full - 30.0f) landed = NetTime::tick;
  }
  EXPECT_EQ(landed, healStamp + 16);
  EXPECT_FLOAT_EQ(deviceHealth->Health(), full - 20.0f);
}

TEST_F(ReplicationLoopbackTest, TheEchoOfAJetLagsTwentyEightTicksOnTheEchoLayer) {
  GameObject* serverJet = ServerJet(2);
  world.runtime->Step(Clock::DeltaTime);  // the echo is built when its system first runs
  auto* echoSystem = serverJet->GetComponent<EchoSystem>();
  ASSERT_NE(echoSystem->controller(), nullptr);
  GameObject* echo = echoSystem->controller()->gameObject();
  EXPECT_EQ(echo->name(), "Echo " + serverJet->name());
  EXPECT_EQ(echo->layer(), LayerMask::NameToLayer("Echo"));
  // The copied references name the real jet, so a hit on the echo counts against it.
  const auto references = echo->GetComponentsInChildren<CollisionReference>();
  ASSERT_FALSE(references.empty());
  for (CollisionReference* r : references) {
    EXPECT_EQ(r->owner.Get(), serverJet);
    EXPECT_EQ(r->gameObject()->layer(), PhysicsLayer::Echo);
  }
  EXPECT_FALSE(echo->GetComponentsInChildren<ColliderComponent>().empty());

  std::map<std::int32_t, Vector3> at;
  for (int i = 0; i < 70; ++i) {
    Tick();
    at[NetTime::tick] = serverJet->transform()->position();
    if (NetTime::tick > 2 + EchoSystem::Delay) {
      const Vector3 expected = at.at(NetTime::tick - EchoSystem::Delay);
      EXPECT_LT(Vector3::Distance(echo->transform()->position(), expected), 1e-3f) << NetTime::tick;
    }
  }
}

TEST_F(ReplicationLoopbackTest, AMissileIsReplayedOnTheDeviceWithItsEndEvents) {
  GameObject* serverJet = ServerJet(0);
  GameObject* deviceJet = DeviceJet(0);
  GameObject* targetJet = world.MakeJet(5, Team::Defender, JetRole::DeviceRemote, {0, 0, 800});
  // The template the device's replay instantiates.
  GameObject* missileTemplate = GameObject::Create("Missile");
  missileTemplate->AddComponent<FakeMissile>();
  missileTemplate->AddComponent<TeamComponent>();
  missileTemplate->AddComponent<MissileRemoteSystem>()->SetEnabled(false);
  missileTemplate->SetActive(false);
  auto* remote = deviceJet->GetComponent<JetRemoteSystem>();
  remote->missileTemplate = missileTemplate;
  world.runtime->Step(Clock::DeltaTime);

  // The server's missile.
  GameObject* serverMissile = GameObject::Create("ServerMissile");
  serverMissile->transform()->SetPosition({0, 100, 10});
  auto* flying = serverMissile->AddComponent<FakeMissile>();
  flying->speed = 200.0f;
  flying->target = targetJet->GetComponent<TargetableComponent>();
  serverMissile->AddComponent<MissileSyncSystem>()->SetEnabled(false);

  NetTime::tick = 200;
  const std::int32_t firstId = JetSyncSystem::NextMissileRemoteId();
  const std::int32_t id = serverJet->GetComponent<JetSyncSystem>()->HandleMissileShot(*serverMissile, 7);
  EXPECT_EQ(id, firstId);
  EXPECT_EQ(JetSyncSystem::NextMissileRemoteId(), firstId + 1);

  FakeMissile* replayed = nullptr;
  std::map<std::int32_t, Vector3> serverAt;
  for (int i = 0; i < 60; ++i) {
    serverMissile->transform()->SetPosition(serverMissile->transform()->position() + Vector3{0, 0, 5});
    Tick();
    serverAt[NetTime::tick] = serverMissile->transform()->position();
    if (!replayed)
      for (FakeMissile* m : FindObjectsOfType<FakeMissile>())
        if (m != flying && m->gameObject()->activeSelf()) replayed = m;
    if (replayed && NetTime::tick == 215) {
      EXPECT_FALSE(replayed->visible);
      EXPECT_EQ(replayed->target, nullptr);
    }
    if (replayed && NetTime::tick == 216) {
      EXPECT_TRUE(replayed->visible);
      EXPECT_EQ(replayed->target, targetJet->GetComponent<TargetableComponent>());
    }
  }
  ASSERT_NE(replayed, nullptr);
  EXPECT_EQ(replayed->predictDelay, JetRemoteSystem::MissilePredictDelay);
  EXPECT_EQ(replayed->typeId, "missile_default");
  EXPECT_EQ(replayed->GetComponent<TeamComponent>()->team, Team::Attacker);
  EXPECT_EQ(replayed->GetComponent<MissileRemoteSystem>()->Id(), id);
  // Its pose follows the server's 16 ticks late (snapshots on even ticks).
  EXPECT_LT(Vector3::Distance(replayed->transform()->position(), serverAt.at(NetTime::tick - 16)), 1e-3f);
  EXPECT_FLOAT_EQ(replayed->speed, 200.0f);

  flying->Miss(true);
  const std::int32_t missStamp = NetTime::tick;
  flying->RaiseHit();
  flying->Explode();
  Ref<GameObject> replayedObject(replayed->gameObject());
  for (int i = 0; i < 20; ++i) Tick();
  const std::string at = std::to_string(missStamp + 16);
  // All three at the same tick (within one tick the order is the timeline's).
  EXPECT_THAT(replayed->log, ::testing::UnorderedElementsAre("miss(true)@" + at, "hit@" + at, "explode@" + at));
  // Removed half a second after its explosion.
  EXPECT_TRUE(replayedObject);
  for (int i = 0; i < 25; ++i) world.runtime->Step(Clock::DeltaTime);
  EXPECT_FALSE(replayedObject);
}

// Jets as the factory builds them for each machine, with the default missile
// template: the server's launch reaches the device through the jet's
// shootMissile route and the missile's own routes.
class FactoryReplicationTest : public ReplicationLoopbackTest {
 protected:
  void SetUp() override {
    ReplicationLoopbackTest::SetUp();
    world.weapons.missilePrefab = MissileTemplate::DefaultName;
    missileData.MutableConfig().Default.Damage = 77.0f;
    MissileTemplate::Register(MissileTemplate::DefaultName, &flareData, nullptr, {}, &missileData);
    MissileTemplate::ConfigureLayers(*world.physics);
    serverFactory = std::make_unique<JetFactory>(Context(&serverRouter));
    deviceFactory = std::make_unique<JetFactory>(Context(&deviceRouter));
  }

  JetAssemblyContext Context(Router* router) {
    JetAssemblyContext context;
    context.clock = &world.clock;
    context.router = router;
    context.jetMovementData = &world.movement;
    context.basicMoveData = &world.basicMove;
    context.advancedMoveData = &world.advancedMove;
    context.jetWeaponData = &world.weapons;
    context.bulletData = &world.bullets;
    context.combat.missileData = &missileData;
    context.combat.flareData = &flareData;
    context.combat.jetHealthData = &healthData;
    return context;
  }

  GameObject* Make(const JetFactory& factory, std::int32_t index, std::int32_t targetId, JetRole role, Team team,
                   const Vector3& at, const Quaternion& rotation = {}) {
    JetSpec jetSpec;
    jetSpec.jetIndex = index;
    jetSpec.team = team;
    jetSpec.targetId = targetId;
    jetSpec.role = role;
    jetSpec.data = world.dataFactory->CreateGameplayJetData("aircraft_a", {}, {}, "");
    GameObject* jet = factory.CreateJet(jetSpec);
    jet->transform()->SetPositionAndRotation(at, rotation);
    jet->GetComponent<JetPhysicsSystem>()->Reset();
    return jet;
  }

  MissileData missileData{"missile"};
  FlareData flareData{"flare"};
  JetHealthData healthData{"jetHealth"};
  std::unique_ptr<JetFactory> serverFactory, deviceFactory;
};

TEST_F(FactoryReplicationTest, AServerJetsMissileIsReplayedWithTheJetOnTheDevice) {
  GameObject* shooter = Make(*serverFactory, 1, 1, JetRole::ServerBot, Team::Attacker, {0, 100, 0});
  auto& input = shooter->GetComponent<InputComponent>()->buffer;
  input.inputScheme = InputScheme::Basic;
  input.propulsion = 1.0f;
  // The target idles ahead, a little aside.
  GameObject* target = Make(*serverFactory, 5, 5, JetRole::ServerBot, Team::Defender, {10, 100, 400});
  // The device's copy of the shooter; out of the target pool (one process holds both machines).
  GameObject* replayedJet = Make(*deviceFactory, 1, -1, JetRole::DeviceRemote, Team::Attacker, {0, 0, -500});
  SeparateMachines(*shooter);
  SeparateMachines(*replayedJet);
  shooter->GetComponent<AutoShootSystem>()->SetEnabled(false);
  shooter->GetComponent<MachineGunSystem>()->SetEnabled(false);
  shooter->GetComponent<MissileReloadComponent>()->slots = {{"missile_default", 2}};
  world.runtime->Step(Clock::DeltaTime);

  std::map<std::int32_t, Vector3> jetAt, missileAt;
  for (int i = 0; i < 20; ++i) {
    Tick();
    jetAt[NetTime::tick] = shooter->transform()->position();
  }

  // Fire with the target held long enough for a lock.
  auto* lock = shooter->GetComponent<TargetComponent>();
  lock->SetCurrentTarget(target->GetComponent<TargetableComponent>());
  lock->timeLocking = 10.0f;
  MissileComponent* fired = nullptr;
  auto* missiles = shooter->GetComponent<JetMissileSystem>();
  EventToken shot = missiles->OnShot.Add([&](MissileComponent* m, std::int32_t) { fired = m; });
  const std::int32_t remoteId = JetSyncSystem::NextMissileRemoteId();
  const std::int32_t fireTick = NetTime::tick;
  missiles->HandleShootMissile(0, 3, fireTick, 0);
  missiles->OnShot.Remove(shot);
  ASSERT_NE(fired, nullptr);
  // The shooter's sync gave it the next remote id and started its sync.
  EXPECT_EQ(JetSyncSystem::NextMissileRemoteId(), remoteId + 1);
  EXPECT_TRUE(fired->GetComponent<MissileSyncSystem>()->enabled());
  EXPECT_FALSE(fired->GetComponent<MissileRemoteSystem>()->enabled());
  std::int32_t serverHit = -1, serverExploded = -1;
  fired->OnHit.Add([&] { serverHit = NetTime::tick; });
  fired->OnExploded.Add([&] { serverExploded = NetTime::tick; });
  Ref<GameObject> serverMissile(fired->gameObject());

  Ref<GameObject> replayed;
  std::int32_t deviceHit = -1, deviceExploded = -1;
  int comparedMissile = 0, comparedJet = 0;
  for (int i = 0; i < 120; ++i) {
    Tick();
    jetAt[NetTime::tick] = shooter->transform()->position();
    if (serverMissile) missileAt[NetTime::tick] = serverMissile->transform()->position();
    if (!replayed) {
      for (MissileRemoteSystem* r : FindObjectsOfType<MissileRemoteSystem>())
        if (r->enabled() && r->Id() == remoteId) replayed = r->gameObject();
      if (replayed) {
        auto* m = replayed->GetComponent<MissileComponent>();
        m->OnHit.Add([&] { deviceHit = NetTime::tick; });
        m->OnExploded.Add([&] { deviceExploded = NetTime::tick; });
      }
    }
    if (NetTime::tick % 2 == 0 && NetTime::tick >= 40) {
      EXPECT_LT(Vector3::Distance(replayedJet->transform()->position(), jetAt.at(NetTime::tick - RemoteReplayDelay)),
                1e-3f)
          << NetTime::tick;
      ++comparedJet;
    }
    // The replayed missile follows the server's 16 ticks late from its first snapshot on.
    // Its snapshots leave on the ticks after the launch, every second one; on those the replay sits exactly on one.
    if (replayed && serverExploded < 0 && (NetTime::tick - fireTick - 1) % 2 == 0 && NetTime::tick > fireTick + RemoteReplayDelay &&
        missileAt.count(NetTime::tick - RemoteReplayDelay)) {
      EXPECT_LT(Vector3::Distance(replayed->transform()->position(), missileAt.at(NetTime::tick - RemoteReplayDelay)),
                1e-3f)
          << NetTime::tick;
      ++comparedMissile;
    }
    if (replayed && NetTime::tick == fireTick + RemoteReplayDelay - 1) {
      EXPECT_EQ(replayed->GetComponent<MissileComponent>()->Target(), nullptr);
    }
    if (replayed && NetTime::tick == fireTick + RemoteReplayDelay) {
      EXPECT_EQ(replayed->GetComponent<MissileComponent>()->Target(), target->GetComponent<TargetableComponent>());
    }
    if (deviceExploded >= 0) break;
  }
  ASSERT_TRUE(replayed);
  EXPECT_GT(comparedJet, 20);
  EXPECT_GT(comparedMissile, 5);
  // A replay: its type record from the catalogue, the replayed jet's team, no flight of its own.
  auto* replayedMissile = replayed->GetComponent<MissileComponent>();
  EXPECT_EQ(replayedMissile->config.Id, "missile_default");
  EXPECT_FLOAT_EQ(replayedMissile->config.Damage, 77.0f);
  EXPECT_EQ(replayedMissile->predictDelay, JetRemoteSystem::MissilePredictDelay);
  EXPECT_EQ(replayed->GetComponent<TeamComponent>()->team, Team::Attacker);
  EXPECT_FALSE(replayed->GetComponent<MissileMovementSystem>()->enabled());
  EXPECT_FALSE(replayed->GetComponent<MissileSyncSystem>()->enabled());
  // The server's missile struck the target and the device saw it 16 ticks later. The target
  // sat in its own echo all along without crashing: the missile's damage is all it took.
  ASSERT_GE(serverHit, 0);
  auto* targetHealth = target->GetComponent<HealthComponent>();
  EXPECT_FLOAT_EQ(targetHealth->DamageBy(1), 77.0f);
  EXPECT_FLOAT_EQ(targetHealth->Health(), targetHealth->MaxHealth() - 77.0f);
  EXPECT_EQ(deviceHit, serverHit + RemoteReplayDelay);
  EXPECT_EQ(deviceExploded, serverExploded + RemoteReplayDelay);
  for (int i = 0; i < 25; ++i) world.runtime->Step(Clock::DeltaTime);
  EXPECT_FALSE(replayed);
}

TEST_F(ReplicationLoopbackTest, ADestroyPartStampedFiveHundredLandsAtFiveSixteenOnTheDevice) {
  ShipData data;
  data.MutableConfig().PartCount = 2;
  auto makeShip = [&](const char* name) {
    GameObject* shipObject = GameObject::Create(name);
    auto* ship = shipObject->AddComponent<Ship>();
    ship->data = &data;
    for (int i = 0; i < 2; ++i) {
      GameObject* partObject = GameObject::Create("Part" + std::to_string(i), shipObject->transform());
      partObject->SetActive(false);
      auto* part = partObject->AddComponent<ShipPart>();
      part->healthComponent = partObject->AddComponent<HealthComponent>();
      part->index = i;
      ship->parts.emplace_back(part);
    }
    return ship;
  };
  Ship* serverShip = makeShip("ServerShip");
  Ship* deviceShip = makeShip("DeviceShip");
  auto* sync = serverShip->gameObject()->AddComponent<ShipSyncSystem>();
  sync->id = 4;
  sync->ship = serverShip;
  sync->Initialize(&serverRouter);
  auto* remote = deviceShip->gameObject()->AddComponent<ShipRemoteSystem>();
  remote->id = 4;
  remote->router = &deviceRouter;
  remote->ship = deviceShip;
  world.runtime->Step(Clock::DeltaTime);
  serverShip->Initialize(100.0f);
  deviceShip->Initialize(100.0f);
  EXPECT_EQ(deviceShip->AlivePartCount, 2);

  int devicePartsDestroyed = 0;
  auto token = deviceShip->OnPartDestroyed.Add([&](const DamageSource& s) {
    ++devicePartsDestroyed;
    EXPECT_EQ(s, (DamageSource{2, DamageType::Missile}));
  });
  NetTime::tick = 500;
  serverShip->parts[1]->healthComponent->DamageInternal({2, DamageType::Missile}, 150.0f);
  EXPECT_EQ(serverShip->AlivePartCount, 1);
  std::int32_t landed = -1;
  for (int i = 0; i < 20 && landed < 0; ++i) {
    Tick();
    if (devicePartsDestroyed > 0) landed = NetTime::tick;
  }
  EXPECT_EQ(landed, 516);
  EXPECT_EQ(deviceShip->AlivePartCount, 1);
  EXPECT_LT(deviceShip->parts[1]->healthComponent->Health(), 0.0f);
  EXPECT_EQ(deviceShip->parts[0]->healthComponent->Health(), 100.0f);
  deviceShip->OnPartDestroyed.Remove(token);
}

}  // namespace
}  // namespace cv
