/*
 * Feeds tagged login and creation payloads straight into the hook methods and checks which caches
 * took them. A payload's tag shows up in the cached values, so Contents reveals for each cache
 * which payload filled it last. Notifications are counted separately, because they arrive only
 * once the posted work is run. The last test builds its own collection with a real tick system,
 * since the fixture's has none.
 */
#include "metagame/account/metagame_caches.h"

#include <gtest/gtest.h>

#include "metagame/cache/metagame_decals_cache.h"
#include "metagame/cache/metagame_energy_cache.h"
#include "metagame/cache/metagame_pending_deliveries_cache.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/cache/testing/cache_test_fixture.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

// One tag marks every part of a payload, so each cache shows which payload filled it.
template <typename Payload>
void FillShared(Payload& payload, int tag) {
  // With tag 2 the payload holds 20 hard and 200 soft currency, 2 charges, aircraft a-2,
  // consumable missile_2 and lootbox lb-2.
  const std::string t = std::to_string(tag);
  // The id is the same for every tag, so successive payloads belong to one player and the currency
  // tells them apart.
  payload.set_playerid("p-1");
  payload.set_playerhardcurrency(10 * tag);
  payload.set_playersoftcurrency(100 * tag);
  payload.mutable_playerenergy()->set_charges(tag);
  auto* aircraft = payload.add_aircrafts();
  aircraft->set_id("a-" + t);
  aircraft->set_aircraftid("f" + t);
  aircraft->set_selected(true);
  auto* consumable = payload.add_consumables();
  consumable->set_itemid("missile_" + t);
  consumable->set_amount(tag);
  payload.mutable_freeitem()->set_type("soft");
  payload.mutable_freeitem()->set_amount(tag);
  auto* lootbox = payload.add_lootboxes();
  lootbox->set_lootboxid("lb-" + t);
  lootbox->set_quality("gold");
  auto* decal = payload.add_decals();
  decal->set_id("d-" + t);
  decal->set_effecttime(86400);
  // Creation payloads carry a delivery too, so a test can show that the creation hook leaves it
  // alone.
  auto* delivery = payload.add_pendingdeliveries();
  delivery->set_itemid("box-" + t);
  delivery->set_itemtype("Lootbox");
  delivery->set_delivertime(60);
}

protos::AuthenticateResponse Login(int tag) {
  protos::AuthenticateResponse payload;
  FillShared(payload, tag);
  // Paint jobs and the clan are added here and not in FillShared, so creation payloads come
  // without them.
  auto* paintJob = payload.add_paintjobs();
  paintJob->set_id("pj-" + std::to_string(tag));
  paintJob->set_aircraftid("f1");
  auto* clan = payload.mutable_clan();
  clan->set_hasclan(true);
  clan->set_id("c-" + std::to_string(tag));
  return payload;
}

protos::CreateAccountResponse Created(int tag) {
  protos::CreateAccountResponse payload;
  FillShared(payload, tag);
  return payload;
}

class MetagameCachesTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    // Set before the caches are built from this configuration; the tags used as charges, 1 to 4,
    // stay below it.
    config.energyData.MutableConfig().MaxCharges = 10;
    caches = std::make_unique<MetagameCaches>(config, nullptr, flags);
  }
  void TearDown() override {
    // The caches were built on the base fixture's configuration, so they go before it is torn
    // down.
    caches.reset();
    CacheTest::TearDown();
  }

  // What each cache holds, as one line per cache.
  std::vector<std::string> Contents() const {
    // Reading through the base type also checks that its members lead to the very caches the hooks
    // filled.
    const MetagameCacheCollection& c = *caches;
    auto ids = [](const auto& list, auto id) {
      std::string text;
      // A comma goes before each entry but the first, so d-1 and d-2 give "d-1,d-2".
      for (const auto& entry : list) text += (text.empty() ? "" : ",") + id(entry);
      return text;
    };
    // Ids are joined without a separator here and for the consumables; a second entry left behind
    // by an update would show as a longer text.
    std::string deliveries;
    for (const auto& [id, delivery] : c.PendingDeliveries->PendingDeliveries()) deliveries += id;
    std::string consumables;
    for (const auto& [id, consumable] : c.Consumables->Inventory()) consumables += id;
    // Covers the ten caches a login fills. The store line shows -1 when there is no free item,
    // which keeps that apart from an amount of 0.
    return {
        "player " + c.Player->PlayerId() + " " + std::to_string(c.Player->HardCurrency()),
        "energy " + std::to_string(c.Energy->Charges()),
        "aircraft " + ids(c.Aircrafts->OwnedAircrafts(), [](const auto& a) { return a.Id; }),
        "deliveries " + deliveries,
        "consumables " + consumables,
        "store " + std::to_string(c.Store->FreeItem() ? c.Store->FreeItem()->Amount : -1),
        "lootboxes " + ids(c.Lootbox->lootboxes(), [](const auto& l) { return l.Id; }),
        "decals " + ids(c.Decals->OwnedDecals(), [](const auto& d) { return d.Id; }),
        "paint jobs " + ids(c.PaintJobs->OwnedPaintJobs(), [](const auto& p) { return p.Id; }),
        "clan " + c.Clan->ClanId(),
    };
  }

  FlagCollection flags;
  std::unique_ptr<MetagameCaches> caches;
};

TEST_F(MetagameCachesTest, CreationLeavesDeliveriesPaintJobsAndClanWhileLoginReplacesAllTen) {
  // The login comes first so that deliveries, paint jobs and clan hold tag 1; they must still do
  // so after the creation with tag 2. Decals accumulate to d-1,d-2, while the aircraft list is
  // replaced by a-2.
  caches->HookPlayerData(1, Login(1));
  caches->HookPlayerCreated(2, Created(2));
  EXPECT_EQ(Contents(), (std::vector<std::string>{"player p-1 20", "energy 2", "aircraft a-2", "deliveries box-1",
                                                  "consumables missile_2", "store 2", "lootboxes lb-2",
                                                  "decals d-1,d-2", "paint jobs pj-1", "clan c-1"}));
  // Paint jobs accumulate like decals, giving pj-1,pj-3: tag 2 was a creation and brought none.
  caches->HookPlayerData(3, Login(3));
  EXPECT_EQ(Contents(), (std::vector<std::string>{"player p-1 30", "energy 3", "aircraft a-3", "deliveries box-3",
                                                  "consumables missile_3", "store 3", "lootboxes lb-3",
                                                  "decals d-1,d-2,d-3", "paint jobs pj-1,pj-3", "clan c-3"}));
  // A login without a clan must clear c-3 from the previous one instead of keeping it.
  protos::AuthenticateResponse withoutClan = Login(4);
  withoutClan.clear_clan();
  caches->HookPlayerData(4, withoutClan);
  EXPECT_FALSE(caches->Clan->HasClan());
  EXPECT_EQ(caches->Clan->ClanId(), "");
}

TEST_F(MetagameCachesTest, ALoginPostsOneNotificationForEachOfTheTenCachesAfterTheHookReturns) {
  // The counters stand in the order of NotifyAll, and the expected lists below are read by that
  // position.
  std::vector<std::shared_ptr<int>> counts = {
      CountNotifications(*caches->Player),      CountNotifications(*caches->Energy),
      CountNotifications(*caches->Aircrafts),   CountNotifications(*caches->Consumables),
      CountNotifications(*caches->PendingDeliveries), CountNotifications(*caches->Leaderboards),
      CountNotifications(*caches->Store),       CountNotifications(*caches->Lootbox),
      CountNotifications(*caches->Quests),      CountNotifications(*caches->Decals),
      CountNotifications(*caches->PaintJobs),   CountNotifications(*caches->Clan),
      CountNotifications(*caches->ClanWars)};
  auto values = [&counts] {
    std::vector<int> v;
    for (const auto& c : counts) v.push_back(*c);
    return v;
  };
  caches->HookPlayerData(1, Login(1));
  // Still zero after the hook has returned: notifications are posted, not sent from within the
  // update.
  EXPECT_EQ(values(), std::vector<int>(13, 0));
  RunPosted();
  // Leaderboards, quests and the clan war are their requestors' to fill.
  EXPECT_EQ(values(), (std::vector<int>{1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0}));
  // Adds one to each counter, so the three caches the login left at 0 now stand at 1.
  caches->NotifyAll();
  RunPosted();
  EXPECT_EQ(values(), (std::vector<int>{2, 2, 2, 2, 2, 1, 2, 2, 1, 2, 2, 2, 1}));
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

TEST_F(MetagameCachesTest, TheTickCachesRegisterInTheOrderPlayerEnergyDeliveriesDecals) {
  auto* system = GameObject::Create("TickSystem")->AddComponent<TickSystem>();
  // The whole runner list is compared, so a further cache registering itself would fail the test
  // just as a changed order would.
  MetagameCaches ticked(config, system, flags);
  EXPECT_EQ(system->Runners(),
            (std::vector<ITickRunner*>{&ticked.PlayerCache(), &ticked.EnergyCache(), &ticked.PendingDeliveriesCache(),
                                       &ticked.DecalsCache()}));
}

}  // namespace
}  // namespace cv
