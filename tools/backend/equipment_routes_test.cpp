// Aircraft, consumables, decals and paint jobs through the device's own
// requestors on the game backend: after each answer or refusal the device's
// selection, decals, paint jobs and consumables are the ones the records hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_decals_cache.h"
#include "metagame/cache/metagame_paint_jobs_cache.h"
#include "metagame/cache/metagame_pending_deliveries_cache.h"
#include "metagame/requestors/metagame_aircraft_requestor.h"
#include "metagame/requestors/metagame_consumable_requestor.h"
#include "metagame/requestors/metagame_decal_requestor.h"
#include "metagame/requestors/metagame_paint_job_requestor.h"
#include "metagame/requestors/metagame_purchase_requestor.h"
#include "metagame/client/backend_routes.h"
#include "select_aircraft.pb.h"
#include "select_decal.pb.h"
#include "tools/backend/testing/backend_routes_fixture.h"

namespace cv {
namespace {

using EquipOperation = std::function<void(RequestorSuccess, RequestorFailure)>;
using Placed = std::set<std::tuple<std::string, std::string, bool>>;

class EquipmentRoutesTest : public BackendRoutesTest {};

// One table of operations runs in order against a single pilot, and after each one the record is
// read anew and compared with the device's caches. The closing part sends requests straight to the
// routes, past the requestors, to show what the backend itself refuses.
TEST_F(EquipmentRoutesTest, SelectionsDecalsPaintJobsAndConsumablesAgreeWithTheRecords) {
  Pilot& first = NewPilot(0);
  // Enough of both currencies for the whole round, as the records hold them.
  ASSERT_TRUE(backend->ReadRecords([&](RecordsStore::Records& r) {
    // This writes to the players table directly, so no answer carries the new balances to the
    // first pilot's device. The test therefore goes on with a reconnected pilot, and needs the
    // first one only for its id.
    SqliteStatement& update = r.Database().Prepare("UPDATE players SET soft = 5000, hard = 50 WHERE id = ?");
    update.Bind(1, first.id);
    update.Step();
  }));
  Pilot& pilot = Reconnect(first);
  const protos::AuthenticateResponse login = LogIn(pilot);
  // These three caches are shared: the purchase requestor, the selecting requestors and the checks
  // below must hold the same instances, or a bought decal would not be there for the requestor
  // that places it.
  auto aircrafts = std::make_shared<MetagameAircraftsCache>();
  auto decals = std::make_shared<MetagameDecalsCache>(config, nullptr);
  auto paintJobs = std::make_shared<MetagamePaintJobsCache>();
  // The login answer fills the caches before any operation, so the first comparison already starts
  // from what the backend sent.
  aircrafts->UpdateCache(login.aircrafts());
  decals->UpdateCache(login.decals());
  paintJobs->UpdateCache(login.paintjobs());
  MetagamePurchaseRequestor purchases(pilot.client,
                                      MetagamePurchaseCaches{pilot.player, aircrafts,
                                                             std::make_shared<MetagamePendingDeliveriesCache>(),
                                                             pilot.consumables, pilot.lootboxes, decals, paintJobs},
                                      pilot.rewards, config, nullptr);
  MetagameAircraftRequestor jets(pilot.client, aircrafts);
  MetagameConsumableRequestor consumables(pilot.client, pilot.consumables);
  MetagameDecalRequestor decalRequestor(pilot.client, decals, aircrafts);
  MetagamePaintJobRequestor paintRequestor(pilot.client, paintJobs, aircrafts);

  // The returned operation outlives this call, so id is captured by value; a reference to the
  // parameter would dangle by the time the table runs. The requestors may be captured by
  // reference, since they live until the test ends. The other factories below follow the same
  // pattern.
  const auto buyJet = [&](const char* id) -> EquipOperation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { purchases.PurchaseAircraft(id, ok, fail); };
  };
  const auto selectJet = [&](const char* id) -> EquipOperation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { jets.SelectAircraft(id, ok, fail); };
  };
  const auto buyDecal = [&](const char* id) -> EquipOperation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { purchases.PurchaseDecal(id, ok, fail); };
  };
  const auto pick = [&](const char* id) -> EquipOperation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { decalRequestor.SelectDecal(id, ok, fail); };
  };
  const auto unpick = [&](const char* id) -> EquipOperation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { decalRequestor.UnselectDecal(id, ok, fail); };
  };
  const auto buyPaint = [&](const char* id) -> EquipOperation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { purchases.PurchasePaintJob(id, ok, fail); };
  };
  const auto paint = [&](const char* id) -> EquipOperation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { paintRequestor.Select(id, ok, fail); };
  };
  const auto unpaint = [&](const char* id) -> EquipOperation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { paintRequestor.Unselect(id, ok, fail); };
  };
  const EquipOperation fetchConsumables = [&](RequestorSuccess ok, RequestorFailure fail) {
    consumables.GetConsumables(ok, fail);
  };
  const EquipOperation useFlare = [&](RequestorSuccess ok, RequestorFailure fail) {
    consumables.Consume({{"flare", 1}}, ok, fail);
  };
  // An empty code means the step must succeed, any other is the refusal expected. Order matters,
  // as each row builds on the state left by those before it: star, wings and shark make three
  // placed decals, taking wings off leaves two, and skull brings it back to three.
  const struct {
    const char* what;
    EquipOperation operation;
    const char* code;
  } steps[] = {
      {"aircraft_b bought", buyJet("aircraft_b"), ""},
      {"aircraft_b chosen", selectJet("aircraft_b"), ""},
      {"aircraft_a chosen back", selectJet("aircraft_a"), ""},
      {"four decals bought", buyDecal("decal_star"), ""},
      {"", buyDecal("decal_wings"), ""},
      {"", buyDecal("decal_shark"), ""},
      {"", buyDecal("decal_skull"), ""},
      {"star placed", pick("decal_star"), ""},
      {"wings placed", pick("decal_wings"), ""},
      {"shark placed", pick("decal_shark"), ""},
      {"wings taken off", unpick("decal_wings"), ""},
      {"skull placed: three again", pick("decal_skull"), ""},
      {"camo bought", buyPaint("pattern_camo"), ""},
      {"camo taken off", unpaint("pattern_camo"), ""},
      {"camo put on", paint("pattern_camo"), ""},
      {"stripes, not owned", paint("pattern_stripes"), "CV-409"},
      {"consumables fetched", fetchConsumables, ""},
      {"a flare used", useFlare, ""},
      {"consumables fetched again", fetchConsumables, ""},
  };
  // Nothing is reset between steps. A failed EXPECT lets the remaining steps run, with the trace
  // naming the row, while a failed ASSERT ends the whole test.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(Call(step.operation), step.code);
    // Read again after each operation, refused ones included, so the stripes step must also leave
    // device and records in agreement.
    const PlayerRecord record = *backend->Record(pilot.id);
    EXPECT_EQ(pilot.player->SoftCurrency(), record.soft);
    EXPECT_EQ(pilot.player->HardCurrency(), record.hard);
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(aircrafts->SelectedAircraft(), nullptr);
    EXPECT_EQ(aircrafts->SelectedAircraft()->AircraftId, record.aircraftId);
    // Sets make the comparison independent of the order in which either side lists its items. The
    // selected flag is part of the entry, so a decal taken off stays in the set with false instead
    // of disappearing.
    Placed deviceDecals, recordDecals, devicePaint, recordPaint;
    for (const MetagameDecal& d : decals->OwnedDecals()) deviceDecals.insert({d.Id, d.AircraftId, d.Selected});
    for (const OwnedDecal& d : record.decals) recordDecals.insert({d.decalId, d.aircraftId, d.selected});
    EXPECT_EQ(deviceDecals, recordDecals);
    for (const MetagamePaintJob& p : paintJobs->OwnedPaintJobs()) devicePaint.insert({p.Id, p.AircraftId, p.Selected});
    for (const OwnedPaintJob& p : record.paintJobs) recordPaint.insert({p.paintJobId, p.aircraftId, p.selected});
    EXPECT_EQ(devicePaint, recordPaint);
    for (const auto& [item, amount] : record.consumables) EXPECT_EQ(pilot.consumables->GetAmount(item), amount) << item;
  }

  // The device sends no fourth decal past its limit; the backend refuses one
  // sent all the same and changes nothing.
  ASSERT_EQ(Call(unpick("decal_skull")), "");
  // The table ended with star, shark and skull placed. Swapping skull for wings keeps three placed
  // and leaves skull owned but free, so the request below is refused for the limit and not for a
  // missing decal.
  ASSERT_EQ(Call(pick("decal_wings")), "");
  // A copy of the whole record, so that the comparison after the refusal covers every field its
  // equality looks at, not just the decals.
  const PlayerRecord before = *backend->Record(pilot.id);
  protos::SelectDecalArgs fourth;
  fourth.set_decalid("decal_skull");
  EXPECT_EQ(Raw(pilot, BackendRoutes::DecalSelectDecal, fourth.SerializeAsString()).first, "CV-409");
  EXPECT_EQ(*backend->Record(pilot.id), before);
  // And no aircraft it does not own is chosen.
  protos::SelectAircraftArgs unowned;
  unowned.set_aircraftid("aircraft_z");
  EXPECT_EQ(Raw(pilot, BackendRoutes::AircraftSelectAircraft, unowned.SerializeAsString()).first, "CV-409");
  // aircraft_a was chosen back early in the table and no later step changed it, so an accepted
  // request would show here as aircraft_z.
  EXPECT_EQ(backend->Record(pilot.id)->aircraftId, "aircraft_a");
}

}  // namespace
}  // namespace cv
