// The observer contract of the caches, seen through the in-memory player cache.
#include <atomic>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "app/model/in_memory_caches.h"
#include "app/testing/manual_main_thread.h"

namespace cv {
namespace {

// Fixture that pairs a player cache with a hand-driven main thread. Observe subscribes under an
// owner's address and logs what each call saw, SetXP makes a change, and RunPending then delivers
// what the change posted. Comparing seen with an expected list checks who was called, in what
// order and with which value.
class CacheContractTest : public ::testing::Test {
 protected:
  // Records the XP each call saw.
  void Observe(const void* owner, bool addOnly = false) {
    cache.AddCacheObserverCallback(
        {owner, nullptr}, [this, owner](const IMetagamePlayerCache& c) { seen.emplace_back(owner, c.XP()); }, addOnly);
  }
  void SetXP(std::int64_t xp) {
    cache.Update([xp](PlayerValues& v) { v.XP = xp; });
  }
  using Seen = std::vector<std::pair<const void*, std::int64_t>>;
  // Holds posted actions until RunPending, so a test can act between a change and its
  // notification.
  ManualMainThread mainThread;
  InMemoryPlayerCache cache;
  Seen seen;
  // Only the addresses matter: they serve as distinct owners in the observer keys.
  int a = 0, b = 0;
};

TEST_F(CacheContractTest, WithoutObserversNothingIsPostedAndALaterAddDrawsTheCurrentState) {
  SetXP(7);
  EXPECT_EQ(mainThread.Pending(), 0u);
  Observe(&a);
  // XP was 7 before the add, so the value comes from the add's immediate call and not from a
  // notification.
  EXPECT_EQ(seen, (Seen{{&a, 7}})) << "called before the add returns";
  EXPECT_EQ(mainThread.Pending(), 0u);
}

TEST_F(CacheContractTest, AnAddOnlyObserverWaitsForTheNextChange) {
  Observe(&a, true);
  EXPECT_TRUE(seen.empty());
  SetXP(3);
  mainThread.RunPending();
  EXPECT_EQ(seen, (Seen{{&a, 3}}));
}

TEST_F(CacheContractTest, EachChangePostsOneNotificationThatReadsTheFinalState) {
  Observe(&a, true);
  Observe(&b, true);
  SetXP(1);
  SetXP(2);
  EXPECT_TRUE(seen.empty()) << "notifications are posted, not made during the change";
  EXPECT_EQ(mainThread.Pending(), 2u);
  mainThread.RunPending();
  // Both actions run after XP has reached 2, and each calls a and then b, in the order they were
  // added. That makes four calls which all see 2; the value 1 is never observed.
  EXPECT_EQ(seen, (Seen{{&a, 2}, {&b, 2}, {&a, 2}, {&b, 2}}));
}

TEST_F(CacheContractTest, TransactionsPostOnceAtCommitAndDoNotNest) {
  Observe(&a, true);
  cache.StartTransaction();
  for (int i = 1; i <= 10; ++i) SetXP(i);
  EXPECT_EQ(mainThread.Pending(), 0u);
  cache.CommitAndNotify();
  EXPECT_FALSE(cache.InTransaction());
  // Ten changes under the open transaction leave a single action, posted by the commit, and it
  // reads the last value.
  EXPECT_EQ(mainThread.RunPending(), 1u);
  EXPECT_EQ(seen, (Seen{{&a, 10}}));

  // A commit without a start posts one all the same.
  cache.CommitAndNotify();
  EXPECT_EQ(mainThread.RunPending(), 1u);

  // The inner commit ends the outer transaction: the change after it posts,
  // and so does the outer commit.
  cache.StartTransaction();
  SetXP(20);
  cache.StartTransaction();
  SetXP(21);
  cache.CommitAndNotify();
  EXPECT_FALSE(cache.InTransaction());
  SetXP(22);
  cache.CommitAndNotify();
  // The changes to 20 and 21 were made with the flag set and post nothing. The three actions come
  // from the inner commit, the change to 22 and the outer commit.
  EXPECT_EQ(mainThread.RunPending(), 3u);
}

// The posted action takes the observer list when it runs, not when the change is made, so a
// removal in between takes effect.
TEST_F(CacheContractTest, AnObserverRemovedBeforeItsNotificationRunsIsNotCalled) {
  Observe(&a, true);
  Observe(&b, true);
  SetXP(1);  // posted before the removal
  cache.RemoveObserverCallback({&a, nullptr});
  cache.RemoveObserverCallback({&a, nullptr});  // absent: nothing
  mainThread.RunPending();
  EXPECT_EQ(seen, (Seen{{&b, 1}}));
  EXPECT_EQ(cache.ObserverCount(), 1u);

  // Every observer gone by then: the posted notification does nothing.
  SetXP(2);
  cache.RemoveObserverCallback({&b, nullptr});
  seen.clear();
  mainThread.RunPending();
  EXPECT_TRUE(seen.empty());
}

// Here the run already holds a list containing both observers, and a removal only swaps in a new
// list. What stops the call to b is the live flag of its entry, cleared on removal and read just
// before each call.
TEST_F(CacheContractTest, AnObserverRemovedByAnEarlierOneInTheSameRunIsSkipped) {
  cache.AddCacheObserverCallback({&a, nullptr}, [this](const IMetagamePlayerCache&) {
    seen.emplace_back(&a, 0);
    cache.RemoveObserverCallback({&b, nullptr});
  }, true);
  Observe(&b, true);
  SetXP(1);
  mainThread.RunPending();
  EXPECT_EQ(seen, (Seen{{&a, 0}}));
}

// All three subscriptions share one key, and each logs its own number in place of the XP. Removal
// by key searches from the back and takes number 3, the token takes number 1, so number 2 is left.
TEST_F(CacheContractTest, AKeyRemovesTheLatestEqualSubscriptionAndATokenExactlyItsOwn) {
  const EventToken first = cache.AddCacheObserverCallback(
      {&a, nullptr}, [this](const IMetagamePlayerCache&) { seen.emplace_back(&a, 1); }, true);
  for (std::int64_t n : {2, 3})
    cache.AddCacheObserverCallback({&a, nullptr}, [this, n](const IMetagamePlayerCache&) { seen.emplace_back(&a, n); }, true);
  cache.RemoveObserverCallback({&a, nullptr});  // the third
  cache.RemoveObserverCallback(first);
  cache.RemoveObserverCallback(first);  // gone: nothing
  SetXP(1);
  mainThread.RunPending();
  EXPECT_EQ(seen, (Seen{{&a, 2}}));
  EXPECT_EQ(cache.ObserverCount(), 1u);
}

// The action holds the cache's state only weakly. Destroying the cache releases that state, so the
// action returns before it touches the dangling cache pointer.
TEST_F(CacheContractTest, ANotificationPostedForADestroyedCacheDoesNothing) {
  auto owned = std::make_unique<InMemoryPlayerCache>();
  int calls = 0;
  owned->AddCacheObserverCallback({&a, nullptr}, [&](const IMetagamePlayerCache&) { ++calls; });
  owned->Update([](PlayerValues& v) { v.XP = 1; });
  owned.reset();
  mainThread.RunPending();
  // The one call is the immediate one made by the add, which is not add-only here.
  EXPECT_EQ(calls, 1);
}

// Four threads add and remove observers while this thread changes XP and runs notifications. XP is
// changed from this thread alone, because the cache locks its observer list but not its values.
TEST_F(CacheContractTest, ObserversComeAndGoFromOtherThreadsWhileTheMainThreadNotifies) {
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      int owner = 0;
      for (int i = 0; i < 200; ++i) {
        // The key joins a thread's own local address with its number, so a thread removes its own
        // subscription and not another's.
        const EventKey key{&owner, reinterpret_cast<const void*>(static_cast<std::intptr_t>(t))};
        // Add-only, so the callback does not run on the worker thread. How often it runs depends
        // on timing, which is why calls is not checked.
        cache.AddCacheObserverCallback(key, [&calls](const IMetagamePlayerCache&) { ++calls; }, true);
        cache.RemoveObserverCallback(key);
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    SetXP(i);
    mainThread.RunPending();
  }
  // Joining first guarantees that each add has been matched by its removal before the count is
  // read.
  for (auto& thread : threads) thread.join();
  mainThread.RunPending();
  EXPECT_EQ(cache.ObserverCount(), 0u);
}

TEST(PlayerCacheReadsTest, DerivedValues) {
  InMemoryPlayerCache cache({.HardCurrency = 10, .SoftCurrency = 100, .Wins = 3, .Losses = 4,
                             .Onboarding = {{"FirstBattleStep", 1}}});
  EXPECT_EQ(cache.TotalBattles(), 7);
  EXPECT_TRUE(cache.HasCompletedOnboardingStep("FirstBattleStep"));
  EXPECT_FALSE(cache.HasCompletedOnboardingStep("ChangeNameStep"));
}

// A balance equal to the price is enough: 10 hard and 100 soft pass, while 11 and 101 fail. The
// soft amount counts only when the price has no hard amount.
TEST(PlayerCacheReadsTest, APriceWithAHardAmountReadsOnlyTheHardBalance) {
  struct Case {
    PurchaseInfo price;
    bool affordable;
  };
  InMemoryPlayerCache cache({.HardCurrency = 10, .SoftCurrency = 100});
  for (const Case& c : {Case{{.Hard = 10}, true}, Case{{.Hard = 11}, false},
                        Case{{.Soft = 1000, .Hard = 5}, true},   // the soft amount is ignored
                        Case{{.Soft = 50, .Hard = 20}, false},   // however affordable in soft
                        Case{{.Soft = 100}, true}, Case{{.Soft = 101}, false}, Case{{}, true}}) {
    EXPECT_EQ(cache.CanPurchase(c.price), c.affordable) << "soft " << c.price.Soft << " hard " << c.price.Hard;
  }
  EXPECT_TRUE(InMemoryPlayerCache().CanPurchase({})) << "nothing to pay with empty balances";
}

TEST(PendingDeliveriesCacheTest, FindsTheUpgradeDeliveryOfAnAircraft) {
  InMemoryPendingDeliveriesCache cache;
  cache.Update([](PendingDeliveriesValues& v) {
    // Same text as the upgrade below but another item type, so a match on the text alone could
    // return this entry.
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
  // Charges now equal MaxCharges while NextFreeChargeAt still lies 90 seconds ahead; a full store
  // reports zero whatever time is stored.
  cache.Update([](EnergyValues& v) { v.Charges = 5; });
  EXPECT_EQ(cache.FreeRechargeTimeRemaining(now), TimeSpan());
}

}  // namespace
}  // namespace cv
