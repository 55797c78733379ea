#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "combat/jets/jet_factory.h"
#include "combat/jets/spawn_point_system.h"
#include "combat/sync/jet_sync.h"
#include "combat/testing/combat_fixture.h"
#include "match/net/input_flush_system.h"
#include "match/net/input_remote_system.h"
#include "match/net/echo_system.h"
#include "match/net/input_sync_system.h"
#include "platform/core/console.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> gCalls;

class ProbeSystem : public JetSystem {
 public:
  explicit ProbeSystem(std::string tag) : tag_(std::move(tag)) {}
  void SystemSetup() override { gCalls.push_back(tag_ + ":setup" + (gameplayAircraftVisuals ? "+model" : "")); }
  void SystemUpdate() override { gCalls.push_back(tag_ + ":update"); }
  void OnPause(bool pause) override { gCalls.push_back(tag_ + (pause ? ":pause" : ":resume")); }

 private:
  std::string tag_;
};

class JetSystemsTest : public ::testing::Test {
 protected:
  void SetUp() override { gCalls.clear(); }
  testing::CombatWorld world;
};

TEST_F(JetSystemsTest, SetupMakesTheModelAndSetsUpEverySystemInOrderDisabledOnesToo) {
  auto* jet = GameObject::Create("Jet");
  auto* controller = jet->AddComponent<JetSystemsController>();
  auto* displacement = GameObject::Create("Displacement", jet->transform());
  controller->jetDisplacement = displacement->transform();
  jet->AddComponent<ProbeSystem>("a");
  jet->AddComponent<ProbeSystem>("b")->SetEnabled(false);
  jet->AddComponent<ProbeSystem>("c");
  controller->Setup(world.dataFactory->CreateGameplayJetData("aircraft_a", {}, {}, ""));
  EXPECT_THAT(gCalls, ElementsAre("a:setup+model", "b:setup+model", "c:setup+model"));
  EXPECT_TRUE(controller->initialized);
  ASSERT_EQ(displacement->transform()->childCount(), 1);
  EXPECT_NE(controller->GetAircraftVisualsController(), nullptr);
  // The model's hits count against the jet.
  EXPECT_EQ(controller->GetAircraftVisualsController()->GetJetCollisionReference()->owner.Get(), jet);

  gCalls.clear();
  world.runtime->Step(0.02);
  EXPECT_THAT(gCalls, ElementsAre("a:update", "c:update"));

  gCalls.clear();
  controller->SetPause(true);
  world.runtime->Step(0.02);
  EXPECT_THAT(gCalls, ElementsAre("a:pause", "b:pause", "c:pause"));
  gCalls.clear();
  controller->SetPause(false);
  world.runtime->Step(0.02);
  EXPECT_THAT(gCalls, ElementsAre("a:resume", "b:resume", "c:resume", "a:update", "c:update"));
}

TEST_F(JetSystemsTest, RegistryKeepsCreationOrderAndWalksPositions) {
  auto* a = GameObject::Create("A")->AddComponent<TeamComponent>();
  auto* b = GameObject::Create("B")->AddComponent<TeamComponent>();
  auto* c = GameObject::Create("C")->AddComponent<TeamComponent>();
  EXPECT_THAT(ComponentsContainer<TeamComponent>::List(), ElementsAre(a, b, c));
  EXPECT_EQ(ComponentsContainer<TeamComponent>::First(), a);

  std::vector<TeamComponent*> seen;
  for (TeamComponent* t : ComponentsContainer<TeamComponent>::Iterate()) {
    seen.push_back(t);
    if (t == a) GameObject::Create("D")->AddComponent<TeamComponent>();  // not visited
  }
  EXPECT_EQ(seen.size(), 3u);

  seen.clear();
  for (TeamComponent* t : ComponentsContainer<TeamComponent>::Iterate()) {
    seen.push_back(t);
    if (t == a) ComponentsContainer<TeamComponent>::RemoveComponent(b);  // c moves into b's place
  }
  EXPECT_THAT(seen, ElementsAre(a, c, ComponentsContainer<TeamComponent>::List()[2]));
  EXPECT_FALSE(ComponentsContainer<TeamComponent>::RemoveComponent(b));

  // Destroyed components leave; disabling does not.
  c->SetEnabled(false);
  EXPECT_EQ(ComponentsContainer<TeamComponent>::List().size(), 3u);
  DestroyImmediate(c->gameObject());
  EXPECT_EQ(ComponentsContainer<TeamComponent>::List().size(), 2u);
}

TEST_F(JetSystemsTest, FirstOnAnEmptyRegistryLogsAndFails) {
  ScopedConsoleCapture capture;
  Logger::Install(std::make_shared<ConsoleLogger>());
  EXPECT_TRUE(ComponentsContainer<PlayerJetComponent>::List().empty());
  EXPECT_THROW(ComponentsContainer<PlayerJetComponent>::First(), std::runtime_error);
  EXPECT_TRUE(capture.Contains("No component found for type PlayerJetComponent"));
  Logger::Install(nullptr);
}

TEST_F(JetSystemsTest, SpawnPointsBySideAndIndex) {
  auto* spawns = GameObject::Create("Spawns")->AddComponent<SpawnPointSystem>();
  auto* a0 = GameObject::Create("A0");
  auto* d0 = GameObject::Create("D0");
  auto* d1 = GameObject::Create("D1");
  spawns->attackerSpawnPoints = {a0};
  spawns->defenderSpawnPoints = {d0, d1};
  EXPECT_EQ(spawns->GetSpawnPoint(Team::Attacker, 0), a0->transform());
  EXPECT_EQ(spawns->GetSpawnPoint(Team::Defender, 3 / 2), d1->transform());
  EXPECT_EQ(spawns->GetSpawnPoint(Team::None, 0), nullptr);
  EXPECT_EQ(spawns->GetSpawnPoint(Team::Attacker, 1), nullptr);
  EXPECT_EQ(spawns->GetSpawnPoint(Team::Defender, -1), nullptr);
}

struct RoleCase {
  JetRole role;
  bool flush, autoShoot, sync, remote, playerMarker;
  bool jetSync, jetRemote, echo, echoBullets;
};

class JetRoleTest : public ::testing::TestWithParam<RoleCase> {};

TEST_P(JetRoleTest, EachRoleEnablesItsInputSystems) {
  testing::CombatWorld world;
  Router router;
  JetAssemblyContext context;
  context.clock = &world.clock;
  context.router = &router;
  context.jetMovementData = &world.movement;
  context.basicMoveData = &world.basicMove;
  context.advancedMoveData = &world.advancedMove;
  context.jetWeaponData = &world.weapons;
  context.bulletData = &world.bullets;
  JetFactory factory(context);
  JetSpec jetSpec;
  jetSpec.jetIndex = 2;
  jetSpec.targetId = 12;
  jetSpec.role = GetParam().role;
  jetSpec.peerId = 5;
  jetSpec.data = world.dataFactory->CreateGameplayJetData("aircraft_a", {}, {}, "");
  GameObject* jet = factory.CreateJet(jetSpec);

  EXPECT_EQ(jet->GetComponent<InputFlushSystem>()->enabled(), GetParam().flush);
  EXPECT_EQ(jet->GetComponent<AutoShootSystem>()->enabled(), GetParam().autoShoot);
  EXPECT_EQ(jet->GetComponent<InputSyncSystem>()->enabled(), GetParam().sync);
  EXPECT_EQ(jet->GetComponent<InputRemoteSystem>()->enabled(), GetParam().remote);
  EXPECT_EQ(router.HasRoute("input#2/sync"), GetParam().remote);
  EXPECT_EQ(jet->GetComponent<PlayerJetComponent>() != nullptr, GetParam().playerMarker);
  // Replication: the server publishes and records echoes, a device replays the other jets.
  EXPECT_EQ(jet->GetComponent<JetSyncSystem>()->enabled(), GetParam().jetSync);
  EXPECT_EQ(jet->GetComponent<JetRemoteSystem>()->enabled(), GetParam().jetRemote);
  EXPECT_EQ(router.HasRoute("jet#2/sync"), GetParam().jetRemote);
  EXPECT_EQ(router.HasRoute("jet#2/shootMissile"), GetParam().jetRemote);
  EXPECT_EQ(jet->GetComponent<EchoSystem>()->enabled(), GetParam().echo);
  EXPECT_EQ(jet->GetComponent<MachineGunComponent>()->echo, GetParam().echoBullets);
  // Every jet flies, aims and shoots from its snapshots whatever its role.
  EXPECT_TRUE(jet->GetComponent<BasicMoveSystem>()->enabled());
  EXPECT_TRUE(jet->GetComponent<MachineGunSystem>()->enabled());
  EXPECT_EQ(TargetableComponent::Pool().Find(12), jet->GetComponent<TargetableComponent>());
  EXPECT_FLOAT_EQ(jet->GetComponent<HealthComponent>()->MaxHealth(), 100.0f);
  // Flight, lock and gun (6), missiles, flares, enhancements, health and consumables (5), sync and remote (2).
  EXPECT_EQ(jet->GetComponent<JetSystemsController>()->jetSystems.size(), 13u);
  DestroyImmediate(jet);  // before the router
}

INSTANTIATE_TEST_SUITE_P(Roles, JetRoleTest,
                         ::testing::Values(
                             RoleCase{JetRole::ServerPlayer, false, false, false, true, false, true, false, true, true},
                             RoleCase{JetRole::ServerBot, true, true, false, false, false, true, false, true, false},
                             RoleCase{JetRole::DevicePlayer, true, true, true, false, true, false, false, false, false},
                             RoleCase{JetRole::DeviceRemote, false, false, false, false, false, false, true, false, false},
                             RoleCase{JetRole::OfflinePlayer, true, true, false, false, true, false, false, false, false},
                             RoleCase{JetRole::OfflineBot, true, true, false, false, false, false, false, false, false}));

}  // namespace
}  // namespace cv
