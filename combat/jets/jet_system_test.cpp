/*
 * Tests how jet systems are set up, stepped and paused, how the per-type component registry
 * behaves while it changes, and how spawn points are looked up. Probe systems append their calls
 * to one shared list, so the order across systems can be checked as a single sequence. The fixture
 * empties that list before each test, and the set-up test empties it again between phases.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "combat/jets/spawn_point_system.h"
#include "combat/testing/combat_fixture.h"
#include "platform/core/console.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> gCalls;

class ProbeSystem : public JetSystem {
 public:
  explicit ProbeSystem(std::string tag) : tag_(std::move(tag)) {}
  // Ends in +model only if Initialize handed over the visuals before SystemSetup ran, so one
  // string shows both the call and its order.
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
  // Disabled before Setup, b must still be set up and told of pauses, but gets no updates.
  jet->AddComponent<ProbeSystem>("b")->SetEnabled(false);
  jet->AddComponent<ProbeSystem>("c");
  controller->Setup(world.dataFactory->CreateGameplayJetData("aircraft_a", {}, {}, ""));
  EXPECT_THAT(gCalls, ElementsAre("a:setup+model", "b:setup+model", "c:setup+model"));
  EXPECT_TRUE(controller->initialized);
  // The model hangs under the displacement node and not directly under the jet.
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
  // SetPause sends the resume calls at once; the updates follow with the next step, and b has
  // none.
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
    // D makes the registry four long, yet the walk ends after the three it held at the start.
    if (t == a) GameObject::Create("D")->AddComponent<TeamComponent>();  // not visited
  }
  EXPECT_EQ(seen.size(), 3u);

  seen.clear();
  for (TeamComponent* t : ComponentsContainer<TeamComponent>::Iterate()) {
    seen.push_back(t);
    // From A, B, C, D the list becomes A, C, D while the walk stands at position 0, so position 1
    // now gives c and position 2 gives D.
    if (t == a) ComponentsContainer<TeamComponent>::RemoveComponent(b);  // c moves into b's place
  }
  EXPECT_THAT(seen, ElementsAre(a, c, ComponentsContainer<TeamComponent>::List()[2]));
  EXPECT_FALSE(ComponentsContainer<TeamComponent>::RemoveComponent(b));

  // Destroyed components leave; disabling does not.
  c->SetEnabled(false);
  // A, C and D are left, and a disabled C still counts.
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
  // Takes the console logger out again so that it does not stay installed for later tests.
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
  // Roster index 3 halves to 1 in whole numbers, which is the second defender point.
  EXPECT_EQ(spawns->GetSpawnPoint(Team::Defender, 3 / 2), d1->transform());
  EXPECT_EQ(spawns->GetSpawnPoint(Team::None, 0), nullptr);
  EXPECT_EQ(spawns->GetSpawnPoint(Team::Attacker, 1), nullptr);
  EXPECT_EQ(spawns->GetSpawnPoint(Team::Defender, -1), nullptr);
}

}  // namespace
}  // namespace cv
