// The observer contract of the caches, seen through the in-memory player cache.
#include <gtest/gtest.h>

#include "app/model/in_memory_caches.h"
#include "app/testing/manual_main_thread.h"

namespace cv {
namespace {

class CacheContractTest : public ::testing::Test {
 protected:
  // Records the XP each call saw.
  void Observe(const void* owner) {
    cache.AddCacheObserverCallback({owner, nullptr}, [this, owner](const IMetagamePlayerCache& c) {
      seen.emplace_back(owner, c.XP());
    });
  }
  ManualMainThread mainThread;
  InMemoryPlayerCache cache;
  std::vector<std::pair<const void*, std::int64_t>> seen;
  int a = 0, b = 0;
};

TEST_F(CacheContractTest, AnObserverIsCalledAtOnceWhenAdded) {
  cache.Update([](PlayerValues& v) { v.XP = 7; });
  mainThread.RunPending();
  Observe(&a);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, 7);
  EXPECT_EQ(mainThread.Pending(), 0u);
}

TEST_F(CacheContractTest, EachChangePostsOneCallPerObserver) {
  Observe(&a);
  Observe(&b);
  seen.clear();
  cache.Update([](PlayerValues& v) { v.XP = 1; });
  cache.Update([](PlayerValues& v) { v.XP = 2; });
  EXPECT_TRUE(seen.empty()) << "calls are posted, not made during the change";
  EXPECT_EQ(mainThread.Pending(), 4u);
  mainThread.RunPending();
  // Posted calls read the cache when they run.
  EXPECT_EQ(seen, (std::vector<std::pair<const void*, std::int64_t>>{{&a, 2}, {&b, 2}, {&a, 2}, {&b, 2}}));
}

TEST_F(CacheContractTest, ATransactionPostsOnceAtCommit) {
  Observe(&a);
  seen.clear();
  cache.BeginTransaction();
  cache.Update([](PlayerValues& v) { v.XP = 1; });
  cache.Update([](PlayerValues& v) { v.SoftCurrency = 5; });
  EXPECT_EQ(mainThread.Pending(), 0u);
  cache.CommitAndNotify();
  EXPECT_FALSE(cache.InTransaction());
  EXPECT_EQ(mainThread.RunPending(), 1u);
  ASSERT_EQ(seen.size(), 1u);
  // Closed: the next change posts again.
  cache.Update([](PlayerValues& v) { v.XP = 3; });
  EXPECT_EQ(mainThread.Pending(), 1u);
}

TEST_F(CacheContractTest, ARemovedObserverIsNotCalledAgain) {
  Observe(&a);
  Observe(&b);
  seen.clear();
  cache.Update([](PlayerValues& v) { v.XP = 1; });  // posted before the removal
  cache.RemoveObserverCallback({&a, nullptr});
  cache.RemoveObserverCallback({&a, nullptr});  // absent: nothing
  cache.Update([](PlayerValues& v) { v.XP = 2; });
  mainThread.RunPending();
  EXPECT_EQ(seen, (std::vector<std::pair<const void*, std::int64_t>>{{&b, 2}, {&b, 2}}));
  EXPECT_EQ(cache.ObserverCount(), 1u);
}

TEST_F(CacheContractTest, ATokenRemovesExactlyItsSubscriptionEvenUnderASharedKey) {
  const EventToken first = cache.AddCacheObserverCallback({&a, nullptr}, [this](const IMetagamePlayerCache&) {
    seen.emplace_back(&a, 1);
  });
  cache.AddCacheObserverCallback({&a, nullptr}, [this](const IMetagamePlayerCache&) { seen.emplace_back(&a, 2); });
  seen.clear();
  cache.Update([](PlayerValues& v) { v.XP = 1; });  // posted before the removal
  cache.RemoveObserverCallback(first);
  cache.RemoveObserverCallback(first);  // gone: nothing
  mainThread.RunPending();
  EXPECT_EQ(seen, (std::vector<std::pair<const void*, std::int64_t>>{{&a, 2}}));
  EXPECT_EQ(cache.ObserverCount(), 1u);
}

TEST_F(CacheContractTest, ACallPostedForADestroyedCacheDoesNothing) {
  auto owned = std::make_unique<InMemoryPlayerCache>();
  int calls = 0;
  owned->AddCacheObserverCallback({&a, nullptr}, [&](const IMetagamePlayerCache&) { ++calls; });
  owned->Update([](PlayerValues& v) { v.XP = 1; });
  owned.reset();
  mainThread.RunPending();
  EXPECT_EQ(calls, 1);
}

TEST(PlayerCacheReadsTest, DerivedValues) {
  InMemoryPlayerCache cache({.HardCurrency = 10, .SoftCurrency = 100, .Wins = 3, .Losses = 4,
                             .Onboarding = {{"FirstBattleStep", 1}, {"IntroductionStep", 0}}});
  EXPECT_EQ(cache.TotalBattles(), 7);
  EXPECT_TRUE(cache.HasCompletedOnboardingStep("FirstBattleStep"));
  EXPECT_FALSE(cache.HasCompletedOnboardingStep("IntroductionStep"));
  EXPECT_FALSE(cache.HasCompletedOnboardingStep("ChangeNameStep"));
  EXPECT_TRUE(cache.CanPurchase({.Hard = 10}));
  EXPECT_FALSE(cache.CanPurchase({.Hard = 11}));
  EXPECT_TRUE(cache.CanPurchase({.Soft = 100, .Hard = 50}));  // soft, as Soft is set
  EXPECT_FALSE(cache.CanPurchase({.Soft = 101}));
}

TEST(PendingDeliveriesCacheTest, FindsTheUpgradeDeliveryOfAnAircraft) {
  InMemoryPendingDeliveriesCache cache;
  cache.Update([](PendingDeliveriesValues& v) {
    v.PendingDeliveries["box-1"] = {ItemType::Lootbox, "jet-a:wings:2"};
    v.PendingDeliveries["bad"] = {ItemType::AircraftUpgrade, "jet-a"};
    v.PendingDeliveries["up-1"] = {ItemType::AircraftUpgrade, "jet-a:wings:2"};
  });
  const MetagamePendingDelivery* found = cache.GetAircraftPendingDelivery("jet-a");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ItemType, ItemType::AircraftUpgrade);
  EXPECT_EQ(cache.GetAircraftPendingDelivery("jet-b"), nullptr);
}

TEST(EnergyCacheTest, RechargeTimeRemaining) {
  const DateTime now(2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc);
  InMemoryEnergyCache cache({.Charges = 2, .MaxCharges = 5, .NextFreeChargeAt = now + TimeSpan::FromSeconds(90)});
  EXPECT_EQ(cache.FreeRechargeTimeRemaining(now), TimeSpan::FromSeconds(90));
  cache.Update([](EnergyValues& v) { v.Charges = 5; });
  EXPECT_EQ(cache.FreeRechargeTimeRemaining(now), TimeSpan());
}

}  // namespace
}  // namespace cv
