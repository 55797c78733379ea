/*
 * Checks TickSystem through a running scene rather than by calling FixedUpdate directly. SetUp
 * loads a scene whose callback creates the system, Steps advances the runtime, and the runners
 * record each call they get. The expected counts therefore depend on the fixed delta and the step
 * length agreeing.
 */
#include "app/model/tick_system.h"

#include <gtest/gtest.h>

#include "platform/scene/engine.h"

namespace cv {
namespace {

struct CountingRunner : ITickRunner {
  void ExecuteOnTick() override { ++ticks; }
  int ticks = 0;
};

class TickSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneManager::RegisterScene("Boot", [this](Scene&) {
      system = GameObject::Create("TickSystem")->AddComponent<TickSystem>();
    });
    SceneManager::LoadScene("Boot");
    // Equals the 0.02 s that Steps passes to the runtime; with another value the tick counts below
    // would no longer match the steps.
    Time::SetFixedDeltaTime(0.02f);
  }
  // The scene callback captures this fixture, so it must not stay registered after the fixture is
  // gone.
  void TearDown() override { SceneManager::UnregisterAll(); }
  // Exactly `steps` fixed steps.
  void Steps(int steps) {
    for (int i = 0; i < steps; ++i) runtime.Step(0.02);
  }
  Runtime runtime;
  TickSystem* system = nullptr;
};

TEST_F(TickSystemTest, RunnersAreCalledOncePerStepInRegistrationOrder) {
  std::vector<int> order;
  struct Ordered : ITickRunner {
    Ordered(std::vector<int>& o, int id) : order(o), id(id) {}
    void ExecuteOnTick() override { order.push_back(id); }
    std::vector<int>& order;
    int id;
  } first(order, 1), second(order, 2);
  ASSERT_NE(system, nullptr);
  system->AddRunner(&first);
  system->AddRunner(&second);
  system->AddRunner(&first);  // already there
  Steps(3);
  // A second entry for the first runner would give 1, 2, 1 per step, nine values instead of six.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2, 1, 2}));
}

TEST_F(TickSystemTest, ADisabledSystemCallsNobodyAndKeepsItsList) {
  CountingRunner runner;
  system->AddRunner(&runner);
  system->SetEnabled(false);
  Steps(4);
  EXPECT_EQ(runner.ticks, 0);
  EXPECT_EQ(system->Runners().size(), 1u);
  // The runner is not added again, so the two ticks below also prove that the list was kept.
  system->SetEnabled(true);
  Steps(2);
  EXPECT_EQ(runner.ticks, 2);
}

TEST_F(TickSystemTest, AfterClearRunnersOnlyTheNewSessionsRunnersAreCalled) {
  CountingRunner oldCache, newCache, removed;
  system->AddRunner(&oldCache);
  system->AddRunner(&removed);
  system->RemoveRunner(&removed);
  system->RemoveRunner(&removed);  // not registered: nothing
  Steps(1);
  system->ClearRunners();
  system->AddRunner(&newCache);
  Steps(2);
  // One tick from the step before the clear, none from the two after it.
  EXPECT_EQ(oldCache.ticks, 1);
  EXPECT_EQ(newCache.ticks, 2);
  EXPECT_EQ(removed.ticks, 0);
}

}  // namespace
}  // namespace cv
