// The purchase routes through the device's own purchase requestor on the
// game backend, the balances read back from the records.
#include <gtest/gtest.h>

#include <algorithm>

#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_decals_cache.h"
#include "metagame/cache/metagame_paint_jobs_cache.h"
#include "metagame/cache/metagame_pending_deliveries_cache.h"
#include "metagame/requestors/metagame_purchase_requestor.h"
#include "tools/backend/testing/backend_routes_fixture.h"

namespace cv {
namespace {

class PurchaseRoutesTest : public BackendRoutesTest {};

// The purchase routes through the device's own purchase requestor: after
// each answer or refusal the device's balances are the ones the records hold.
TEST_F(PurchaseRoutesTest, PurchasesThroughTheDevicesRequestorLeaveItsBalancesEqualToTheRecords) {
  Pilot& pilot = NewPilot(0);
  const protos::AuthenticateResponse login = LogIn(pilot);
  // One login answer fills the player and then the caches below, so the device starts level with
  // the records. Any difference found later then comes from a purchase and not from the setup.
  pilot.player->UpdateCache(login);
  // The player and the consumables are the pilot's own objects, not new ones, so the checks on
  // pilot.player see what the requestor changes.
  MetagamePurchaseCaches caches{pilot.player,
                                std::make_shared<MetagameAircraftsCache>(),
                                std::make_shared<MetagamePendingDeliveriesCache>(),
                                pilot.consumables,
                                std::make_shared<MetagameLootboxCache>(config),
                                std::make_shared<MetagameDecalsCache>(config, nullptr),
                                std::make_shared<MetagamePaintJobsCache>()};
  caches.Aircrafts->UpdateCache(login.aircrafts());
  caches.PendingDeliveries->UpdateCache(login.pendingdeliveries());
  caches.Consumables->UpdateCache(login.consumables());
  caches.Lootboxes->UpdateCache(login.lootboxes());
  caches.Decals->UpdateCache(login.decals());
  caches.PaintJobs->UpdateCache(login.paintjobs());
  // The reward applier gets the same player and consumables as the caches, so charges and rewards
  // land in one state.
  MetagamePurchaseRequestor purchases(pilot.client, caches,
                                      std::make_shared<MetagameRewardApplier>(pilot.player, pilot.consumables), config,
                                      nullptr);
  using Operation = std::function<void(RequestorSuccess, RequestorFailure)>;
  const auto product = [&](const char* id) -> Operation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { purchases.DirectPurchase(id, ok, fail); };
  };
  // The price is looked up when the operation runs, not when the table is built, so it follows the
  // tier the player has at that moment.
  const auto rename = [&](const char* name) -> Operation {
    return [&, name](RequestorSuccess ok, RequestorFailure fail) {
      const Product* price = config.purchasableData.Get()->GetProductById("name.change");
      // A fatal check is possible here because the lambda returns void. If it fails, it leaves
      // only this lambda, and neither callback is called.
      ASSERT_NE(price, nullptr);
      purchases.PurchaseNameChange(name, price->Price.Value(pilot.player->Tier()), ok, fail);
    };
  };
  // The balances carry over from row to row: the pack that sells twice is refused the third time
  // because the earlier rows have spent the soft currency. Moving, adding or repricing a row can
  // therefore change the codes expected after it.
  const struct {
    const char* what;
    Operation operation;
    const char* code;
  } steps[] = {
      {"no such product", product("nope"), "CV-PURC-000"},
      {"a flares pack", product("consumable.flare.pack"), ""},
      {"aircraft_b", [&](RequestorSuccess ok, RequestorFailure fail) { purchases.PurchaseAircraft("aircraft_b", ok, fail); },
       ""},
      {"a second flares pack", product("consumable.flare.pack"), ""},
      {"a third, not affordable", product("consumable.flare.pack"), "CV-CURR-000"},
      // The device charges the price it shows; the backend its own.
      {"a name change", rename("Ace"), ""},
      {"a name no player may take", rename("A\nB"), "CV-400"},
      {"a second, not affordable", rename("Bee"), "CV-CURR-000"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(Call(step.operation), step.code);
    // Compared after refusals too, so a price the device took before sending has to be back on its
    // balance by now.
    EXPECT_EQ(pilot.player->SoftCurrency(), Soft(pilot.id));
    EXPECT_EQ(pilot.player->HardCurrency(), backend->Record(pilot.id)->hard);
    // After a refused rename the device must be showing the name the records kept, not the one it
    // asked for.
    EXPECT_EQ(pilot.player->Name(), backend->Record(pilot.id)->name);
  }
  // The equalities above would also hold if nothing had ever been charged; this shows that soft
  // currency was really spent.
  EXPECT_LT(Soft(pilot.id), kRoutesStartingSoft);
}

// The item purchases through the same requestor: each answer or refusal
// leaves the device's balances, boxes, parts, decals and paint jobs as the
// records hold them, and a purchase sent again is charged once.
TEST_F(PurchaseRoutesTest, ItemPurchasesAreChargedOnceAndLeaveTheDevicesCachesEqualToTheRecords) {
  Pilot& pilot = NewPilot(0);
  const protos::AuthenticateResponse login = LogIn(pilot);
  pilot.player->UpdateCache(login);
  MetagamePurchaseCaches caches{pilot.player,
                                std::make_shared<MetagameAircraftsCache>(),
                                std::make_shared<MetagamePendingDeliveriesCache>(),
                                pilot.consumables,
                                std::make_shared<MetagameLootboxCache>(config),
                                std::make_shared<MetagameDecalsCache>(config, nullptr),
                                std::make_shared<MetagamePaintJobsCache>()};
  // The consumables are not filled from the login here, because none of this test's checks reads
  // them.
  caches.Aircrafts->UpdateCache(login.aircrafts());
  caches.PendingDeliveries->UpdateCache(login.pendingdeliveries());
  caches.Lootboxes->UpdateCache(login.lootboxes());
  caches.Decals->UpdateCache(login.decals());
  caches.PaintJobs->UpdateCache(login.paintjobs());
  MetagamePurchaseRequestor purchases(pilot.client, caches,
                                      std::make_shared<MetagameRewardApplier>(pilot.player, pilot.consumables), config,
                                      nullptr);
  using Operation = std::function<void(RequestorSuccess, RequestorFailure)>;
  // PurchaseLootbox reports success together with the rewards, while the success callback used
  // here takes no argument; this wrapper drops the rewards. It holds its own copy of the callback,
  // as its parameter is gone once it returns.
  const auto withRewards = [](RequestorSuccess ok) { return [ok](const protos::Rewards&) { ok(); }; };
  const auto box = [&](const char* quality) -> Operation {
    return [&, quality](RequestorSuccess ok, RequestorFailure fail) { purchases.PurchaseLootbox(quality, withRewards(ok), fail); };
  };
  // The data set's skip price: a part's 600 s at 0.01 hard a second.
  const auto upgrade = [&](const char* id) -> Operation {
    // The id names the aircraft, the part and the level to reach, as in "aircraft_a:Wings:2".
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { purchases.PurchaseAircraftUpgrade(id, ok, fail); };
  };
  const auto skip = [&](const char* id) -> Operation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) {
      // The 6 is the hard price as the device would show it: 600 s times 0.01.
      purchases.PurchaseAircraftUpgradeSkipDeliveryTime(id, 6, ok, fail);
    };
  };
  const auto paintJob = [&](const char* id) -> Operation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { purchases.PurchasePaintJob(id, ok, fail); };
  };
  const auto decal = [&](const char* id) -> Operation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { purchases.PurchaseDecal(id, ok, fail); };
  };
  // Four purchases are followed by the same one again, which must be refused with CV-409. The
  // order matters: the cockpit part has to be bought before its delivery can be skipped, and the
  // second skip is refused because the first has already completed that delivery.
  const struct {
    const char* what;
    Operation operation;
    const char* code;
  } steps[] = {
      {"a bronze box for 300 soft, opened as bought", box("Bronze"), ""},
      {"a gold box, not sold", box("Gold"), "CV-PURC-000"},
      {"wings II for 300 soft", upgrade("aircraft_a:Wings:2"), ""},
      {"wings II again", upgrade("aircraft_a:Wings:2"), "CV-409"},
      {"cockpit II bought", upgrade("aircraft_a:Cockpit:2"), ""},
      {"and its delivery skipped", skip("aircraft_a:Cockpit:2"), ""},
      {"the skip again", skip("aircraft_a:Cockpit:2"), "CV-409"},
      {"a stripes paint job", paintJob("pattern_stripes"), ""},
      {"the same paint job again", paintJob("pattern_stripes"), "CV-409"},
      {"a star decal", decal("decal_star"), ""},
      {"the same decal again", decal("decal_star"), "CV-409"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Taken before the call so that a refusal can be checked against the whole record, not just
    // the balances.
    const PlayerRecord before = *backend->Record(pilot.id);
    EXPECT_EQ(Call(step.operation), step.code);
    const PlayerRecord record = *backend->Record(pilot.id);
    // The code is a C string, so its first character is enough to tell success, the empty string,
    // from a refusal.
    if (*step.code != '\0') {
      // Refused: nothing is charged twice. The device keeps what it took
      // before sending until its next login, which shows the records.
      EXPECT_EQ(record, before);
      // Brings the player, aircraft, decals and paint jobs back level with the records. The
      // lootbox cache is not refreshed, so the count below also shows that the refused gold box
      // left no box on the device.
      const protos::AuthenticateResponse again = LogIn(pilot);
      pilot.player->UpdateCache(again);
      caches.Aircrafts->UpdateCache(again.aircrafts());
      caches.Decals->UpdateCache(again.decals());
      caches.PaintJobs->UpdateCache(again.paintjobs());
    }
    EXPECT_EQ(pilot.player->SoftCurrency(), record.soft);
    EXPECT_EQ(pilot.player->HardCurrency(), record.hard);
    // For boxes, decals and paint jobs the counts are compared; only the aircraft are looked at
    // piece by piece.
    EXPECT_EQ(caches.Lootboxes->lootboxes().size(), record.lootboxes.size());
    EXPECT_EQ(caches.Decals->OwnedDecals().size(), record.decals.size());
    EXPECT_EQ(caches.PaintJobs->OwnedPaintJobs().size(), record.paintJobs.size());
    for (const MetagameAircraft& owned : caches.Aircrafts->OwnedAircrafts()) {
      const auto kept = std::find_if(record.aircraft.begin(), record.aircraft.end(),
                                     [&](const OwnedAircraft& a) { return a.aircraftId == owned.AircraftId; });
      // Has to stop the test on failure, because the iterator is dereferenced just below.
      ASSERT_NE(kept, record.aircraft.end()) << owned.AircraftId;
      for (const auto& [part, level] : owned.Upgrades) {
        const auto it = kept->upgrades.find(part);
        // A part with no entry in the records counts as level 1. A device showing that part at 1
        // agrees with the records, and one already showing 2 does not.
        EXPECT_EQ(level, it == kept->upgrades.end() ? 1 : it->second) << part;
      }
    }
  }
  // The skipped part is raised in the records, for hard currency once.
  PlayerRecord last = *backend->Record(pilot.id);
  EXPECT_LT(last.hard, 25);
  const OwnedAircraft* jet = last.Aircraft("aircraft_a");
  // This check and the next one guard what follows them: the pointer is dereferenced, and at()
  // throws when the part has no entry.
  ASSERT_NE(jet, nullptr);
  ASSERT_TRUE(jet->upgrades.contains("Cockpit"));
  // One purchase and one skip take the cockpit from 1 to 2; the refused second skip must not have
  // raised it again.
  EXPECT_EQ(jet->upgrades.at("Cockpit"), 2);
}

}  // namespace
}  // namespace cv
