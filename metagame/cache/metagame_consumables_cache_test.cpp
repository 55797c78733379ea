/*
 * Exercises the consumables cache from its default loadouts through edits, saving, spending and
 * replacement of the inventory. Each test starts with a new cache and edits the loadouts directly
 * or fills the inventory through Fill(), which takes the same route as a backend payload.
 * Notifications are posted rather than delivered at once, so a test calls RunPosted() to deliver
 * them, first to clear those of its setup and then to count those of the step under test.
 */
#include "metagame/cache/metagame_consumables_cache.h"

#include <gtest/gtest.h>

#include "get_consumables.pb.h"
#include "metagame/cache/testing/cache_test_fixture.h"
#include "metagame/data/item_data.h"

namespace cv {
namespace {

using Ids = std::vector<std::string>;

class ConsumablesCacheTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    // Created after the base SetUp() because the constructor already reads the loadouts from the
    // settings store.
    cache = std::make_unique<MetagameConsumablesCache>();
  }
  // Replaces the whole inventory, since UpdateCache() does. The amounts travel as a list, so a
  // test can repeat an id.
  void Fill(std::initializer_list<std::pair<const char*, std::int32_t>> amounts) {
    google::protobuf::RepeatedPtrField<protos::Consumable> messages;
    for (const auto& [itemId, amount] : amounts) {
      protos::Consumable* message = messages.Add();
      message->set_itemid(itemId);
      message->set_amount(amount);
    }
    cache->UpdateCache(messages);
  }
  // Held by pointer so that a test can put a new cache in its place and so play a restart.
  std::unique_ptr<MetagameConsumablesCache> cache;
};

TEST_F(ConsumablesCacheTest, AFreshInstallStartsWithTheDefaultLoadouts) {
  EXPECT_EQ(cache->MissileLoadout(), (Ids{"missile_fast", "missile_strong", "missile_tracking"}));
  EXPECT_EQ(cache->CountermeasureLoadout(), (Ids{"flare"}));
  EXPECT_TRUE(cache->EnhancementLoadout().empty());
  EXPECT_TRUE(cache->IsMissilesLoadoutFull());
  EXPECT_FALSE(cache->IsCountermeasuresLoadoutFull());
  EXPECT_TRUE(cache->IsItemAlreadySelected("flare"));
  EXPECT_FALSE(cache->IsItemAlreadySelected("missile_heavy"));
}

TEST_F(ConsumablesCacheTest, AFullLoadoutOrAnIdItHoldsRefusesTheAdd) {
  auto notified = CountNotifications(*cache);
  // Slot 0 exists and could be replaced, but a full loadout is refused whatever the index; 5 lies
  // past the end and fares the same. The flare is refused for being held already, although that
  // loadout has room.
  cache->AddMissileToLoadout("missile_heavy", 0);
  cache->AddMissileToLoadout("missile_heavy", 5);
  cache->AddCountermeasureToLoadout("flare", 3);
  EXPECT_EQ(cache->MissileLoadout(), (Ids{"missile_fast", "missile_strong", "missile_tracking"}));
  EXPECT_EQ(cache->CountermeasureLoadout(), (Ids{"flare"}));
  EXPECT_FALSE(EnvPlayerPrefs::ConsumableLoadouts().has_value()) << "nothing saved";
  RunPosted();
  EXPECT_EQ(*notified, 0);
}

TEST_F(ConsumablesCacheTest, AnIndexInsideTheLoadoutReplacesAndOnePastItAppends) {
  // Index 1 equals the size of a one-entry loadout, so it appends. The next add at 1 finds two
  // entries and replaces chaff, which makes chaff free to be added again; index 5 then lands in
  // slot 2, leaving no gap.
  cache->AddCountermeasureToLoadout("chaff", 1);
  EXPECT_EQ(cache->CountermeasureLoadout(), (Ids{"flare", "chaff"}));
  EXPECT_EQ(cache->GetLoadoutCountermeasureByIndex(2), "");
  cache->AddCountermeasureToLoadout("decoy", 1);
  EXPECT_EQ(cache->CountermeasureLoadout(), (Ids{"flare", "decoy"}));
  cache->AddCountermeasureToLoadout("chaff", 5);
  EXPECT_EQ(cache->CountermeasureLoadout(), (Ids{"flare", "decoy", "chaff"}));
  EXPECT_EQ(cache->GetLoadoutCountermeasureByIndex(2), "chaff");
}

TEST_F(ConsumablesCacheTest, RemovingASlotMovesTheLaterOnesUp) {
  auto notified = CountNotifications(*cache);
  cache->RemoveMissileFromLoadout(0);
  EXPECT_EQ(cache->MissileLoadout(), (Ids{"missile_strong", "missile_tracking"}));
  EXPECT_EQ(cache->GetLoadoutMissileByIndex(2), "");
  cache->RemoveEnhancementFromLoadout(0);  // empty: nothing
  EXPECT_TRUE(console->Contains("[MetagameConsumablesCache] No loadout slot 0 of 0"));
  RunPosted();
  EXPECT_EQ(*notified, 1);
  cache->ClearLoadouts();
  EXPECT_TRUE(cache->MissileLoadout().empty());
  EXPECT_TRUE(cache->CountermeasureLoadout().empty());
}

TEST_F(ConsumablesCacheTest, TheLoadoutsComeBackAfterARestart) {
  // Each edit saves, so the new cache below finds the edited missiles, the added enhancement and
  // the untouched flare in the store.
  cache->RemoveMissileFromLoadout(2);
  cache->AddEnhancementToLoadout("enhancement_heal", 0);
  EXPECT_NE(clock->store->GetString("CV.Production.consumablesLoadout", ""), "");
  cache = std::make_unique<MetagameConsumablesCache>();
  EXPECT_EQ(cache->MissileLoadout(), (Ids{"missile_fast", "missile_strong"}));
  EXPECT_EQ(cache->CountermeasureLoadout(), (Ids{"flare"}));
  EXPECT_EQ(cache->EnhancementLoadout(), (Ids{"enhancement_heal"}));

  EnvPlayerPrefs::SetConsumableLoadouts({{"missile_x"}, {}, {}});
  cache->InitLoadouts();
  EXPECT_EQ(cache->MissileLoadout(), (Ids{"missile_x"}));
}

TEST_F(ConsumablesCacheTest, ConsumingSeveralIdsPostsOneNotification) {
  Fill({{"missile_fast", 5}, {"flare", 2}, {"enhancement_heal", 1}});
  RunPosted();
  auto notified = CountNotifications(*cache);
  // 5 - 2 leaves 3, 2 - 3 leaves -1, and the id not held creates no entry.
  cache->Consume({{"missile_fast", 2}, {"flare", 3}, {"enhancement_heal", 1}, {"missile_gone", 4}});
  EXPECT_EQ(cache->GetAmount("missile_fast"), 3);
  EXPECT_EQ(cache->GetAmount("flare"), -1) << "not clamped";
  EXPECT_EQ(cache->Get("missile_gone"), nullptr);
  EXPECT_EQ(RunPosted(), 1u);
  EXPECT_EQ(*notified, 1);
}

TEST_F(ConsumablesCacheTest, AnEntrysChangeNotifiesUntilTheInventoryIsReplaced) {
  Fill({{"flare", 2}, {"flare", 9}});
  EXPECT_EQ(cache->GetAmount("flare"), 2) << "the first of a repeated id";
  EXPECT_TRUE(console->Contains("[MetagameConsumablesCache] Consumable \"flare\" is repeated"));
  RunPosted();
  auto notified = CountNotifications(*cache);
  // Get() hands out a const entry; the cast changes it without going through the cache, to show
  // that the entry's own change reaches the cache's observers.
  MetagameConsumable& held = const_cast<MetagameConsumable&>(*cache->Get("flare"));
  held.IncrementAmount(1);
  EXPECT_EQ(RunPosted(), 1u);
  cache->Add(MetagameConsumable("flare", 4));
  EXPECT_EQ(cache->GetAmount("flare"), 7);
  cache->Add(MetagameConsumable("chaff", 1));
  EXPECT_EQ(cache->GetAmount("chaff"), 1);
  const_cast<MetagameConsumable&>(*cache->Get("chaff")).IncrementAmount(1);
  RunPosted();
  EXPECT_EQ(*notified, 1 + 2 + 1 + 1);  // a held entry's Add notifies for the entry and for the cache
  // The entries of a new inventory are wired too.
  Fill({{"missile_fast", 1}});
  RunPosted();
  const_cast<MetagameConsumable&>(*cache->Get("missile_fast")).IncrementAmount(1);
  EXPECT_EQ(RunPosted(), 1u);
}

TEST_F(ConsumablesCacheTest, BuiltInConsumablesAreUnlimited) {
  // A built-in id answers with -1 for unlimited without being filled in, while an ordinary id not
  // held answers 0.
  EXPECT_EQ(cache->GetAmount("missile_default"), -1);
  ASSERT_NE(cache->Get("missile_default"), nullptr);
  EXPECT_EQ(cache->Get("missile_default")->ItemId(), "missile_default");
  EXPECT_TRUE(cache->Inventory().empty()) << "not stored";
  EXPECT_EQ(cache->GetAmount("missile_fast"), 0);
}

TEST_F(ConsumablesCacheTest, UnequippedConsumablesAreTheOwnedOnesInNoLoadoutByType) {
  ConsumableCollection catalogue;
  catalogue.consumables = {{.id = "missile_fast", .type = ConsumableType::Missile},
                           {.id = "missile_heavy", .type = ConsumableType::Missile},
                           {.id = "missile_empty", .type = ConsumableType::Missile},
                           {.id = "chaff", .type = ConsumableType::Countermeasure},
                           {.id = "enhancement_heal", .type = ConsumableType::Enhancement},
                           {.id = "odd", .type = ConsumableType::None}};
  ASSERT_TRUE(catalogue.Initialize());
  // missile_fast drops out as part of the default loadout, missile_empty for its amount of 0, odd
  // for its type None and unknown for having no catalogue entry.
  Fill({{"missile_fast", 3}, {"missile_heavy", 2}, {"missile_empty", 0}, {"chaff", 1},
        {"enhancement_heal", 4}, {"odd", 1}, {"unknown", 5}});
  const ConsumableLoadouts unequipped = cache->GetUnequippedConsumables(catalogue);
  EXPECT_EQ(unequipped.Missiles, (Ids{"missile_heavy"}));
  EXPECT_EQ(unequipped.Countermeasures, (Ids{"chaff"}));
  EXPECT_EQ(unequipped.Enhancements, (Ids{"enhancement_heal"}));
}

}  // namespace
}  // namespace cv
