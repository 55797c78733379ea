/*
 * Checks the two halves of a convoy ship's life: sailing its route by clock ticks and sinking once
 * its parts are destroyed. The sailing test raises the tick event by hand, so position and arrival
 * depend on the number of ticks alone. The sinking test steps the runtime instead, because the
 * sinking runs on frame time.
 */
#include <gtest/gtest.h>

#include "combat/convoy/follow_path.h"
#include "combat/convoy/ship.h"
#include "match/net/net_time.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

class ConvoyTest : public ::testing::Test {
 protected:
  // The network time is shared by the whole process, so a tick left by another test must not carry
  // over.
  void SetUp() override { NetTime::Reset(); }
  // What the ships use outlives them: the runtime goes first.
  Clock clock;
  // Three parts in play and a starting ETA of 300 seconds; both tests build their numbers on
  // these.
  ShipData data{"ships", ShipsConfig{3, 300.0f, true, false}};
  // The control points are spaced unevenly on purpose of the check below: the plain curve
  // parameter 0.5 would give z = 0.375 × 100 + 0.375 × 200 + 0.125 × 1000 = 237.5, while half the
  // length is 500.
  BezierPath route{{{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 1000}}};
  Runtime runtime;
};

TEST_F(ConvoyTest, StartingEtaThreeHundredGivesHalfTheRouteAtSixThousandTicksAndTheEndAtTwelveThousand) {
  GameObject* shipObject = GameObject::Create("Ship");
  auto* follow = shipObject->AddComponent<FollowPath>();
  follow->shipData = &data;
  follow->path = &route;
  follow->clock = &clock;
  // The clock was assigned after the component was added. This step runs Start, which subscribes
  // now that the clock is there.
  runtime.Step(0.025);
  int arrivals = 0;
  follow->OnArrive.Add([&] { ++arrivals; });
  // 6000 ticks of 0.025 s make 150 s, half of the 300.
  for (int i = 0; i < 6000; ++i) clock.OnTick.Raise(1);
  EXPECT_FLOAT_EQ(follow->Eta(), 150.0f);
  EXPECT_NEAR(shipObject->transform()->position().z, 500.0f, 0.5f);
  EXPECT_EQ(arrivals, 0);
  for (int i = 0; i < 3000; ++i) clock.OnTick.Raise(2);  // a tick event may cover several ticks
  EXPECT_EQ(follow->elapsedTicks, 12000);
  EXPECT_EQ(follow->Eta(), 0.0f);
  EXPECT_TRUE(follow->done);
  EXPECT_NEAR(shipObject->transform()->position().z, 1000.0f, 1e-3f);
  // These ticks are still counted, to 302.5 s, but the ship no longer moves, the ETA stays at zero
  // and arrival is not raised again.
  for (int i = 0; i < 100; ++i) clock.OnTick.Raise(1);
  EXPECT_EQ(arrivals, 1);
  EXPECT_EQ(follow->Eta(), 0.0f);
  EXPECT_NEAR(shipObject->transform()->position().z, 1000.0f, 1e-3f);
}

TEST_F(ConvoyTest, AShipOfThreePartsSinksAfterTheThirdAndIsGoneTenSecondsLater) {
  GameObject* shipObject = GameObject::Create("Ship");
  shipObject->transform()->SetPosition({0, 5, 0});
  auto* ship = shipObject->AddComponent<Ship>();
  ship->data = &data;
  for (int i = 0; i < 4; ++i) {  // the fourth stays out of play
    GameObject* partObject = GameObject::Create("Part" + std::to_string(i), shipObject->transform());
    partObject->SetActive(false);
    auto* part = partObject->AddComponent<ShipPart>();
    part->healthComponent = partObject->AddComponent<HealthComponent>();
    part->index = i;
    if (i == 0) {
      GameObject* wreck = GameObject::Create("Wreck", partObject->transform());
      wreck->SetActive(false);
      part->aftermath = wreck;
    }
    ship->parts.emplace_back(part);
  }
  // Start must run before any damage: it activates the first three parts, sets the count of living
  // ones and subscribes to them.
  runtime.Step(0.025);
  ship->Initialize(50.0f);
  EXPECT_EQ(ship->AlivePartCount, 3);
  EXPECT_FALSE(ship->parts[3]->gameObject()->activeSelf());
  std::vector<std::string> events;
  ship->OnPartDestroyed.Add([&](const DamageSource&) { events.push_back("part"); });
  ship->OnDestroyed.Add([&](const DamageSource&) { events.push_back("ship"); });
  // 60 damage against 50 health, so one blow destroys a part.
  for (int i = 0; i < 3; ++i) ship->parts[static_cast<std::size_t>(i)]->healthComponent->Damage({1, DamageType::MachineGun}, 60.0f);
  // A second blow to a destroyed part destroys nothing more.
  ship->parts[0]->healthComponent->Damage({1, DamageType::MachineGun}, 60.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"part", "part", "part", "ship"}));
  EXPECT_TRUE(ship->parts[0]->aftermath->activeSelf());
  // The raw pointer would dangle once the ship is destroyed; the handle turns false instead.
  Ref<GameObject> handle(shipObject);
  // 390 steps are 9.75 s, just short of the 10 s of sinking. The 20 further steps bring it to
  // 10.25 s, when the ship must be gone.
  for (int i = 0; i < 390; ++i) runtime.Step(0.025);
  ASSERT_TRUE(handle);
  EXPECT_LT(shipObject->transform()->position().y, 5.0f);
  for (int i = 0; i < 20; ++i) runtime.Step(0.025);
  EXPECT_FALSE(handle);
}

}  // namespace
}  // namespace cv
