// The lootbox inventory and the store's free item.
#include <gtest/gtest.h>

#include "metagame/cache/metagame_lootbox_cache.h"
#include "metagame/cache/metagame_store_cache.h"
#include "metagame/data/item_data.h"
#include "metagame/cache/testing/timed_cache_test.h"

namespace cv {
namespace {

protos::Lootbox Box(const std::string& id, const std::string& quality) {
  protos::Lootbox box;
  box.set_lootboxid(id);
  box.set_quality(quality);
  return box;
}

// An inventory limit of 4 lets a test fill the cache with a handful of boxes.
class LootboxCacheTest : public TimedCacheTest {
 protected:
  void SetUp() override {
    TimedCacheTest::SetUp();
    lootboxData.MutableConfig().InventoryLimit = 4;
    config.lootboxData.Set(&lootboxData);
    Observe(cache);
  }
  // Goes through UpdateCache, so the boxes pass the same quality conversion as a received list and
  // one notification is posted.
  void Fill(std::initializer_list<protos::Lootbox> boxes) {
    google::protobuf::RepeatedPtrField<protos::Lootbox> list;
    for (const auto& box : boxes) *list.Add() = box;
    cache.UpdateCache(list);
  }
  LootboxData lootboxData;
  MetagameLootboxCache cache{config};
};

// Both gold and GOLD must resolve to the one shared Gold value, and the list of three boxes must
// post a single notification.
TEST_F(LootboxCacheTest, QualitiesAreReadIgnoringCase) {
  Fill({Box("a", "gold"), Box("b", "GOLD"), Box("c", "Tutorial")});
  ASSERT_EQ(cache.lootboxes().size(), 3u);
  EXPECT_EQ(*cache.lootboxes()[0].Quality, LootboxQuality::Gold);
  EXPECT_EQ(*cache.lootboxes()[1].Quality, LootboxQuality::Gold);
  EXPECT_TRUE(cache.PlayerHasTutorialLootbox());
  EXPECT_EQ(cache.GetById("b"), &cache.lootboxes()[1]);
  EXPECT_EQ(RunPosted(), 1u);
}

// The bad box sits between two good ones, which shows that the loop goes on after a failure and
// keeps the order of the rest. The logged text comes from the exception that the quality lookup
// throws.
TEST_F(LootboxCacheTest, ABoxOfAnUnknownQualityIsDroppedAloneAndLogged) {
  Fill({Box("a", "bronze"), Box("bad", "wooden"), Box("c", "diamond")});
  ASSERT_EQ(cache.lootboxes().size(), 2u);
  EXPECT_EQ(cache.lootboxes()[0].Id, "a");
  EXPECT_EQ(cache.lootboxes()[1].Id, "c");
  EXPECT_TRUE(console->Contains("Invalid lootbox quality wooden"));
  EXPECT_FALSE(cache.PlayerHasTutorialLootbox());
}

TEST_F(LootboxCacheTest, AFullInventoryRefusesUntilABoxIsRemoved) {
  Fill({Box("a", "bronze"), Box("b", "bronze"), Box("c", "silver"), Box("d", "gold")});
  RunPosted();
  // Four boxes meet the limit of 4, so the fifth is refused; the list stays as it was and nothing
  // is posted.
  EXPECT_FALSE(cache.TryAddLootbox({"e", &LootboxQuality::Platinum}));
  EXPECT_EQ(cache.lootboxes().size(), 4u);
  EXPECT_EQ(RunPosted(), 0u);

  // Removing b leaves three boxes, which makes room for one, and the new box goes to the end.
  cache.RemoveLootbox("b");
  RunPosted();
  EXPECT_TRUE(cache.TryAddLootbox({"e", &LootboxQuality::Platinum}));
  EXPECT_EQ(RunPosted(), 1u);
  EXPECT_EQ(cache.lootboxes().back().Id, "e");
}

TEST_F(LootboxCacheTest, RemovingNotifiesBeforeTheClaimEventAndAnUnknownIdRaisesNothing) {
  Fill({Box("a", "bronze"), Box("a", "gold")});
  RunPosted();
  std::vector<std::size_t> pendingAtClaim;
  // Records how many main-thread tasks wait at the moment of the claim event. A count of 1 proves
  // that the notification was posted before the event was raised.
  cache.OnLootboxClaimed.Add([&] { pendingAtClaim.push_back(mainThread.Pending()); });

  cache.RemoveLootbox("x");
  EXPECT_TRUE(pendingAtClaim.empty());
  EXPECT_EQ(RunPosted(), 0u);

  cache.RemoveLootbox("a");
  EXPECT_EQ(pendingAtClaim, std::vector<std::size_t>{1});  // the notification was already posted
  ASSERT_EQ(cache.lootboxes().size(), 1u);
  EXPECT_EQ(*cache.lootboxes()[0].Quality, LootboxQuality::Gold);  // only the first of the id
}

// The type can be varied so that a test can tell a replaced item from the earlier one; the amount
// stays at 50.
protos::FreeItem Free(std::int64_t refreshedAt, const std::string& type = "soft") {
  protos::FreeItem item;
  item.set_type(type);
  item.set_amount(50);
  item.set_refreshedat(refreshedAt);
  return item;
}

// The store cache is built without any configuration: its renewal time follows from the payload's
// refresh time alone.
class StoreCacheTest : public TimedCacheTest {
 protected:
  void SetUp() override {
    TimedCacheTest::SetUp();
    Observe(cache);
  }
  MetagameStoreCache cache;
};

// The renewal is the first midnight strictly after the refresh. One second before midnight gives a
// wait of one second, while a refresh at midnight itself waits the full day until the next one.
TEST_F(StoreCacheTest, TheFreeItemRenewsAtTheNextMidnightUtc) {
  struct Case {
    const char* refreshedAt;
    const char* renewsAt;
  } cases[] = {
      {"2026-12-25T23:59:59Z", "2026-12-26T00:00:00Z"},
      {"2026-12-26T00:00:00Z", "2026-12-27T00:00:00Z"},
      {"2026-12-26T13:30:00Z", "2026-12-27T00:00:00Z"},
  };
  for (const Case& c : cases) {
    cache.UpdateCache(Free(DateTime::ParseIso(c.refreshedAt)->ToUnixTimeSeconds()));
    EXPECT_EQ(cache.FreeItemRefreshAt().ToUnixTimeSeconds(), DateTime::ParseIso(c.renewsAt)->ToUnixTimeSeconds())
        << c.refreshedAt;
  }
}

TEST_F(StoreCacheTest, TheItemIsInvalidatedOnceItsRenewalTimeHasCome) {
  EXPECT_FALSE(cache.IsFreeItemInvalidated()) << "before the first payload";
  // Refreshing at the start of today puts the renewal exactly one day later, so the checks can
  // stand on both sides of that instant: one second before it the item is valid, at it the item is
  // invalidated.
  const DateTime midnight = now.Date();
  cache.UpdateCache(Free(midnight.ToUnixTimeSeconds()));
  EXPECT_FALSE(cache.IsFreeItemInvalidated());
  At(midnight.AddDays(1).AddSeconds(-1));
  EXPECT_FALSE(cache.IsFreeItemInvalidated());
  At(midnight.AddDays(1));
  EXPECT_TRUE(cache.IsFreeItemInvalidated());
}

TEST_F(StoreCacheTest, ClaimingRaisesTheEventBeforeMarkingAndANewPayloadReplacesTheItem) {
  std::vector<bool> claimedAtEvent;
  // The handler reads the claimed flag while the event is being raised. Seeing false there, and
  // true after ClaimFreeItem returns, fixes the order: event first, then the mark.
  cache.OnFreeItemClaimed.Add([&] { claimedAtEvent.push_back(cache.FreeItem()->claimed); });
  cache.ClaimFreeItem();  // no item yet: nothing
  EXPECT_TRUE(claimedAtEvent.empty());
  EXPECT_EQ(RunPosted(), 0u);

  cache.UpdateCache(Free(now.ToUnixTimeSeconds(), "flare"));
  RunPosted();
  cache.ClaimFreeItem();
  EXPECT_EQ(claimedAtEvent, std::vector<bool>{false});
  EXPECT_TRUE(cache.FreeItem()->claimed);
  EXPECT_EQ(RunPosted(), 1u);

  // A new payload brings a fresh item, so the claimed flag of the old one must not carry over.
  cache.UpdateCache(Free(now.ToUnixTimeSeconds(), "hard"));
  EXPECT_FALSE(cache.FreeItem()->claimed);
  EXPECT_EQ(cache.FreeItem()->Type, "hard");
  EXPECT_EQ(cache.FreeItem()->Amount, 50);
}

}  // namespace
}  // namespace cv
