/*
 * Exercises the life of a delivery from start through ready to claimed, with a clock that the
 * tests move by hand. The fixture records each event as text in one list and counts notifications
 * separately, so a test can check the order of events and how often observers are told. Ticks are
 * run by calling ExecuteOnTick directly. The payload tests feed protobuf messages through
 * UpdateCache.
 */
#include "metagame/cache/metagame_pending_deliveries_cache.h"

#include <gtest/gtest.h>

#include "app/time/date_time_extensions.h"
#include "metagame/cache/testing/cache_test_fixture.h"
#include "pending_delivery.pb.h"

namespace cv {
namespace {

// The cache is built without a tick system, so no delivery turns ready until a test runs a tick
// itself.
class PendingDeliveriesCacheTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    cache.OnDeliveryStarted.Add([this](const std::string& type) { events.push_back("started " + type); });
    cache.OnDeliveryReady.Add([this](const std::string& type) { events.push_back("ready " + type); });
    cache.OnDeliveryClaimed.Add([this](const std::string& type) { events.push_back("claimed " + type); });
    notified = CountNotifications(cache);
  }
  // Creation time and duration are plain seconds, so a test can place a delivery in the past or
  // outside the calendar.
  static protos::PendingDelivery Message(const std::string& itemId, const std::string& itemType,
                                         std::int64_t createdAt, std::int64_t seconds, bool claimable = false) {
    protos::PendingDelivery message;
    message.set_itemid(itemId);
    message.set_itemtype(itemType);
    message.set_createdatunix(createdAt);
    message.set_delivertime(seconds);
    message.set_claimable(claimable);
    return message;
  }
  MetagamePendingDeliveriesCache cache;
  std::vector<std::string> events;
  std::shared_ptr<int> notified;
};

TEST_F(PendingDeliveriesCacheTest, ADeliveryOfZeroSecondsIsReadyAtTheNextTick) {
  MetagamePendingDelivery made = cache.CreateDelivery("box-1", ItemType::Lootbox, 0.0f);
  EXPECT_EQ(made.CreatedAt, start);
  EXPECT_FALSE(cache.PendingDeliveries().at("box-1").IsClaimable);
  EXPECT_EQ(RunPosted(), 1u);
  // The second tick finds the delivery already claimable and must do nothing, which is why a
  // single ready event and a single notification are expected.
  cache.ExecuteOnTick();
  cache.ExecuteOnTick();
  EXPECT_TRUE(cache.PendingDeliveries().at("box-1").IsClaimable);
  EXPECT_EQ(events, (std::vector<std::string>{"started Lootbox", "ready Lootbox"}));
  EXPECT_EQ(RunPosted(), 1u) << "one notification for the one delivery made ready";
  cache.RemovePendingDelivery("box-1");
  EXPECT_FALSE(cache.HasPendingDelivery());
  EXPECT_EQ(events.back(), "claimed Lootbox");
  RunPosted();
  // One notification each for the start, the ready mark and the removal.
  EXPECT_EQ(*notified, 3);
}

TEST_F(PendingDeliveriesCacheTest, ADeliveryBecomesReadyWhenItsTimeHasCome) {
  cache.CreateDelivery("jet_a:wings:2", ItemType::AircraftUpgrade, 90.0f);
  RunPosted();
  // At 89 of 90 seconds one second is left, so the tick changes nothing and posts nothing.
  SetNow(start + TimeSpan::FromSeconds(89));
  cache.ExecuteOnTick();
  EXPECT_EQ(cache.PendingDeliveries().at("jet_a:wings:2").TimeRemaining(), TimeSpan::FromSeconds(1));
  EXPECT_EQ(RunPosted(), 0u);
  // Jumps 510 seconds past the ready time, as after a long pause. The remaining time is held at
  // zero, and the next tick still makes the delivery ready.
  SetNow(start + TimeSpan::FromSeconds(600));
  EXPECT_EQ(cache.PendingDeliveries().at("jet_a:wings:2").TimeRemaining(), TimeSpan::Zero()) << "never negative";
  cache.ExecuteOnTick();
  EXPECT_EQ(RunPosted(), 1u);
}

TEST_F(PendingDeliveriesCacheTest, AnIdAlreadyHeldIsNotStartedAgain) {
  cache.CreateDelivery("box-1", ItemType::Lootbox, 60.0f);
  RunPosted();
  events.clear();
  // The same id with 5 seconds instead of 60: the caller gets the new delivery back, but the map
  // keeps the first and no event or notification follows.
  MetagamePendingDelivery second = cache.CreateDelivery("box-1", ItemType::Lootbox, 5.0f);
  EXPECT_EQ(second.ReadyAt, start + TimeSpan::FromSeconds(5)) << "returned though not stored";
  EXPECT_EQ(cache.PendingDeliveries().at("box-1").ReadyAt, start + TimeSpan::FromSeconds(60));
  cache.RemovePendingDelivery("box-9");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(RunPosted(), 0u);
}

// Four messages lead to two entries: the repeated upgrade and the one with an impossible creation
// time are left out, each with a log line. The delivery held before the payload is gone too.
TEST_F(PendingDeliveriesCacheTest, TheLoginPayloadReplacesTheMapWithoutEvents) {
  const std::int64_t now = DateTimeExtensions::ToEpoch(start);
  cache.CreateDelivery("old", ItemType::Lootbox, 60.0f);
  events.clear();
  google::protobuf::RepeatedPtrField<protos::PendingDelivery> payload;
  *payload.Add() = Message("box-1", ItemType::Lootbox, now - 100, 60, true);
  *payload.Add() = Message("jet_a:engine:3", ItemType::AircraftUpgrade, now - 100, 60);
  *payload.Add() = Message("jet_a:engine:3", ItemType::AircraftUpgrade, now, 9000);
  *payload.Add() = Message("bad", ItemType::Lootbox, INT64_MAX, 1);
  cache.UpdateCache(payload);
  ASSERT_EQ(cache.PendingDeliveries().size(), 2u);
  EXPECT_FALSE(cache.PendingDeliveries().contains("old"));
  const MetagamePendingDelivery& upgrade = cache.PendingDeliveries().at("jet_a:engine:3");
  // Created 100 seconds before start and lasting 60, the first upgrade was due 40 seconds before
  // start. The second message would have given 9000 seconds after it.
  EXPECT_EQ(upgrade.ReadyAt, start - TimeSpan::FromSeconds(40)) << "the first of a repeated id is kept";
  EXPECT_TRUE(console->Contains("[MetagamePendingDeliveriesCache] Delivery \"jet_a:engine:3\" is repeated"));
  EXPECT_TRUE(console->Contains("[MetagamePendingDeliveriesCache] Delivery \"bad\" has times outside the calendar"));
  EXPECT_TRUE(events.empty());
  // Only the upgrade turns ready: the lootbox arrived claimable.
  cache.ExecuteOnTick();
  EXPECT_EQ(events, (std::vector<std::string>{"ready AircraftUpgrade"}));
}

TEST_F(PendingDeliveriesCacheTest, AnUpgradeDeliveryIsFoundByTheAircraftItNames) {
  cache.CreateDelivery("jet_a", ItemType::Lootbox, 10.0f);
  cache.CreateDelivery("jet_b", ItemType::AircraftUpgrade, 10.0f);  // does not parse
  // The id equals the aircraft name, but the delivery is a lootbox, so it must not be taken for an
  // upgrade.
  EXPECT_EQ(cache.GetAircraftPendingDelivery("jet_a"), nullptr);
  EXPECT_EQ(cache.GetAircraftPendingDelivery("jet_b"), nullptr);
  cache.CreateDelivery("jet_a:engine:3", ItemType::AircraftUpgrade, 10.0f);
  const MetagamePendingDelivery* found = cache.GetAircraftPendingDelivery("jet_a");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ItemId, "jet_a:engine:3");
  // The lookup by type does not parse ids, so jet_b counts here although the aircraft lookup
  // cannot find it.
  EXPECT_EQ(cache.GetPendingDeliveriesOfType(ItemType::AircraftUpgrade).size(), 2u);
  EXPECT_EQ(cache.GetPendingDeliveriesOfType("lootbox").size(), 0u) << "the type must match exactly";
}

}  // namespace
}  // namespace cv
