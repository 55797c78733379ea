/*
 * Checks that caches join the tick system when made and leave it when dropped, that a fixed step
 * reaches them, and that one may outlive the system.
 */
#include "metagame/cache/tick_registration.h"

#include <memory>

#include <gtest/gtest.h>

#include "metagame/cache/metagame_energy_cache.h"
#include "metagame/cache/metagame_pending_deliveries_cache.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/cache/testing/cache_test_fixture.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

class TickRegistrationTest : public CacheTest {
 protected:
  void SetUp() override {
    // The base goes first, as it loads the scene before the host object is created.
    CacheTest::SetUp();
    host = GameObject::Create("TickSystem");
    system = host->AddComponent<TickSystem>();
  }
  GameObject* host = nullptr;
  TickSystem* system = nullptr;
};

TEST_F(TickRegistrationTest, CachesRegisterInTheOrderMadeAndLeaveWhenDropped) {
  auto player = std::make_unique<MetagamePlayerCache>(config, system);
  auto energy = std::make_unique<MetagameEnergyCache>(config, system);
  auto deliveries = std::make_unique<MetagamePendingDeliveriesCache>(system);
  EXPECT_EQ(system->Runners(), (std::vector<ITickRunner*>{player.get(), energy.get(), deliveries.get()}));
  energy.reset();
  EXPECT_EQ(system->Runners(), (std::vector<ITickRunner*>{player.get(), deliveries.get()}));
}

TEST_F(TickRegistrationTest, TheFixedStepTicksARegisteredCache) {
  config.energyData.Load({.MaxCharges = 3, .ChargesPerMatch = 1, .FreeRechargeDurationSeconds = 60});
  MetagameEnergyCache energy(config, system);
  energy.Refill();
  energy.Consume(1);
  // Moves the clock by exactly the 60 seconds of one free recharge; the charge is expected back
  // after the step below.
  SetNow(start + TimeSpan::FromSeconds(60));
  // Matches the length passed to Step, so one step covers one fixed tick.
  Time::SetFixedDeltaTime(0.02f);
  runtime.Step(0.02);
  EXPECT_EQ(energy.Charges(), 3);
}

TEST_F(TickRegistrationTest, ACacheOutlivingItsTickSystemLeavesQuietly) {
  auto energy = std::make_unique<MetagameEnergyCache>(config, system);
  Destroy(host);
  runtime.Step(0.02);
  // Nothing is asserted here; the test passes if this destruction runs through.
  energy.reset();
}

}  // namespace
}  // namespace cv
