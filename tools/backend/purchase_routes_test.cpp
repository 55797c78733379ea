// The purchase routes through the device's own purchase requestor on the
// game backend, the balances read back from the records.
#include <gtest/gtest.h>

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
  pilot.player->UpdateCache(login);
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
  MetagamePurchaseRequestor purchases(pilot.client, caches,
                                      std::make_shared<MetagameRewardApplier>(pilot.player, pilot.consumables), config,
                                      nullptr);
  using Operation = std::function<void(RequestorSuccess, RequestorFailure)>;
  const auto product = [&](const char* id) -> Operation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { purchases.DirectPurchase(id, ok, fail); };
  };
  const auto rename = [&](const char* name) -> Operation {
    return [&, name](RequestorSuccess ok, RequestorFailure fail) {
      const Product* price = config.purchasableData.Get()->GetProductById("name.change");
      ASSERT_NE(price, nullptr);
      purchases.PurchaseNameChange(name, price->Price.Value(pilot.player->Tier()), ok, fail);
    };
  };
  const struct {
    const char* what;
    Operation operation;
    const char* code;
  } steps[] = {
      {"no such product", product("nope"), "CV-PURC-000"},
      {"a flares pack", product("flares.pack"), ""},
      {"aircraft_b", [&](RequestorSuccess ok, RequestorFailure fail) { purchases.PurchaseAircraft("aircraft_b", ok, fail); },
       ""},
      {"a second flares pack", product("flares.pack"), ""},
      {"a third, not affordable", product("flares.pack"), "CV-CURR-000"},
      // The device charges the price it shows; the backend its own.
      {"a name change", rename("Ace"), ""},
      {"a name no player may take", rename("A\nB"), "CV-400"},
      {"a second, not affordable", rename("Bee"), "CV-CURR-000"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(Call(step.operation), step.code);
    EXPECT_EQ(pilot.player->SoftCurrency(), Soft(pilot.id));
    EXPECT_EQ(pilot.player->HardCurrency(), backend->Record(pilot.id)->hard);
    EXPECT_EQ(pilot.player->Name(), backend->Record(pilot.id)->name);
  }
  EXPECT_LT(Soft(pilot.id), kRoutesStartingSoft);
}

}  // namespace
}  // namespace cv
