// Lootboxes and deliveries through the device's own lootbox, delivery and
// purchase requestors on the game backend, both clocks held by the test:
// after each answer or refusal the device's boxes, deliveries, parts and
// balances are the ones the records hold.
#include <gtest/gtest.h>

#include <algorithm>

#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_decals_cache.h"
#include "metagame/cache/metagame_paint_jobs_cache.h"
#include "metagame/cache/metagame_pending_deliveries_cache.h"
#include "metagame/requestors/metagame_delivery_requestor.h"
#include "metagame/requestors/metagame_lootbox_requestor.h"
#include "metagame/requestors/metagame_purchase_requestor.h"
#include "metagame/data/economy_data.h"
#include "tools/backend/testing/backend_routes_fixture.h"

namespace cv {
namespace {

using BoxOperation = std::function<void(RequestorSuccess, RequestorFailure)>;

// The data set's delivery times: a bronze box and a part's second level.
constexpr std::int64_t kBronzeSeconds = 900;
// Serves both as the length given to the device's own delivery and as the wait before the claim
// that must succeed, so the two have to stay equal.
constexpr std::int64_t kPartSeconds = 600;

// Works from both ends: boxes are written straight into the records, the device's requestors act
// on them, and ExpectAgreed then compares the device's caches with the player's record.
class LootboxRoutesTest : public BackendRoutesTest {
 protected:
  void SetUp() override {
    BackendRoutesTest::SetUp();
    // Remaining times and prices below are compared to the second, so the device's clock must not
    // run on by itself between steps.
    HoldDeviceClock();
  }
  // Boxes put straight into the records, as a won match or a league leaves them.
  void GiveBoxes(const Pilot& pilot, const std::vector<std::pair<std::string, std::string>>& boxes) {
    // The callback is used for its access to the database, and the inserts run inside it.
    // ASSERT_TRUE returns from the enclosing function, which is why this helper has to be void.
    ASSERT_TRUE(backend->ReadRecords([&](RecordsStore::Records& r) {
      int position = 0;
      for (const auto& [id, quality] : boxes) {
        // A ready_at of 0 marks a box whose delivery has not started; ExpectAgreed takes any value
        // above 0 as a box on its way.
        SqliteStatement& insert = r.Database().Prepare(
            "INSERT INTO lootboxes (id, player_id, quality, position, ready_at) VALUES (?, ?, ?, ?, 0)");
        insert.Bind(1, id);
        insert.Bind(2, pilot.id);
        insert.Bind(3, quality);
        // Positions follow the order of the list from 0: with lb-a and lb-b given, lb-a gets 0 and
        // lb-b gets 1.
        insert.Bind(4, std::to_string(position++));
        insert.Step();
      }
    }));
  }
  // Reads the record afresh and holds the device's balances, boxes, deliveries and part levels
  // against it. Most checks are EXPECTs, so one mismatch does not hide the others.
  void ExpectAgreed(const Pilot& pilot, const MetagamePendingDeliveriesCache& deliveries,
                    const MetagameAircraftsCache& aircrafts) {
    const PlayerRecord record = *backend->Record(pilot.id);
    EXPECT_EQ(pilot.player->SoftCurrency(), record.soft);
    EXPECT_EQ(pilot.player->HardCurrency(), record.hard);
    std::vector<std::string> deviceBoxes, recordBoxes;
    for (const MetagameLootbox& box : pilot.lootboxes->lootboxes()) deviceBoxes.push_back(box.Id);
    for (const OwnedLootbox& box : record.lootboxes) {
      recordBoxes.push_back(box.id);
      // A box on its way is a delivery on the device, ready when the records say.
      const auto it = deliveries.PendingDeliveries().find(box.id);
      // Checks both directions at once: a box with a ready time must have a delivery on the
      // device, and a box without one must not.
      EXPECT_EQ(it != deliveries.PendingDeliveries().end(), box.readyAt > 0) << box.id;
      // The EXPECT above does not stop on failure, so the iterator is tested again before it is
      // dereferenced.
      if (it != deliveries.PendingDeliveries().end() && box.readyAt > 0) {
        EXPECT_EQ(static_cast<std::int64_t>(it->second.ReadyAt.ToUnixTimeSeconds()), box.readyAt) << box.id;
      }
    }
    // The two sides may list the same boxes in different orders, so the ids are sorted before they
    // are compared; a missing or doubled box still shows.
    std::sort(deviceBoxes.begin(), deviceBoxes.end());
    std::sort(recordBoxes.begin(), recordBoxes.end());
    EXPECT_EQ(deviceBoxes, recordBoxes);
    for (const MetagameAircraft& owned : aircrafts.OwnedAircrafts()) {
      const auto kept = std::find_if(record.aircraft.begin(), record.aircraft.end(),
                                     [&](const OwnedAircraft& a) { return a.aircraftId == owned.AircraftId; });
      // This has to be an ASSERT, because the loop below dereferences the iterator.
      ASSERT_NE(kept, record.aircraft.end()) << owned.AircraftId;
      for (const auto& [part, level] : owned.Upgrades) {
        const auto it = kept->upgrades.find(part);
        // A part without an entry in the record counts as level 1, so a device showing level 1 for
        // a part never upgraded agrees with the records.
        EXPECT_EQ(level, it == kept->upgrades.end() ? 1 : it->second) << part;
      }
    }
  }
};

// One continuous story: each step starts from the state the previous one left, so moving or
// removing a step changes what the later ones should answer.
TEST_F(LootboxRoutesTest, BoxesAreDeliveredOneAtATimeAndEachDeliveryIsClaimedOnceWhenReady) {
  Pilot& pilot = NewPilot(0);
  GiveBoxes(pilot, {{"lb-a", "Bronze"}, {"lb-b", "Silver"}});
  // Hard currency enough to open a box at once.
  ASSERT_TRUE(backend->ReadRecords([&](RecordsStore::Records& r) {
    // Written before the login, so that the login's answer can bring the new balance to the
    // device's cache.
    SqliteStatement& update = r.Database().Prepare("UPDATE players SET hard = 100 WHERE id = ?");
    update.Bind(1, pilot.id);
    update.Step();
  }));
  const protos::AuthenticateResponse login = LogIn(pilot);
  pilot.player->UpdateCache(login);
  // These two caches are shared by the requestors below and by ExpectAgreed. Separate instances
  // would hide a delivery started through one requestor from the others and from the comparison.
  auto deliveries = std::make_shared<MetagamePendingDeliveriesCache>();
  auto aircrafts = std::make_shared<MetagameAircraftsCache>();
  aircrafts->UpdateCache(login.aircrafts());
  deliveries->UpdateCache(login.pendingdeliveries());
  MetagameLootboxRequestor boxes(pilot.client, pilot.lootboxes, deliveries, pilot.rewards, config);
  MetagameDeliveryRequestor upgrades(pilot.client, aircrafts, deliveries, config);
  MetagamePurchaseRequestor purchases(pilot.client,
                                      MetagamePurchaseCaches{pilot.player, aircrafts, deliveries, pilot.consumables,
                                                             pilot.lootboxes,
                                                             std::make_shared<MetagameDecalsCache>(config, nullptr),
                                                             std::make_shared<MetagamePaintJobsCache>()},
                                      pilot.rewards, config, nullptr);
  const std::string wings = "aircraft_a:Wings:2";
  const BoxOperation get = [&](RequestorSuccess ok, RequestorFailure fail) { boxes.GetLootboxes(ok, fail); };
  // The id is captured by value because the returned operation runs after this call has ended,
  // when a reference to the parameter would dangle. The requestor is a local of the test and
  // outlives the step table, so a reference to it is enough.
  const auto unlock = [&](const char* id) -> BoxOperation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) { boxes.UnlockLootbox(id, ok, fail); };
  };
  // Drops the rewards from the success callback so that a claim has the same shape as the other
  // operations. The rewards are judged through the balances ExpectAgreed compares.
  const auto claim = [&](const char* id) -> BoxOperation {
    return [&, id](RequestorSuccess ok, RequestorFailure fail) {
      boxes.ClaimLootboxReward(id, [ok](const protos::Rewards&) { ok(); }, fail);
    };
  };
  const BoxOperation buyWings = [&](RequestorSuccess ok, RequestorFailure fail) {
    purchases.PurchaseAircraftUpgrade(wings, [&, ok] {
      // The upgrade store starts the delivery on the answer.
      deliveries->CreateDelivery(wings, "upgrade", static_cast<float>(kPartSeconds));
      ok();
    }, fail);
  };
  // Opened at once for the price the popup shows: the skip cost of the time left.
  const BoxOperation openNow = [&](RequestorSuccess ok, RequestorFailure fail) {
    // Looked up when the step runs, since the boxes are not on the device while the table is being
    // built. A failed ASSERT here leaves just the lambda.
    const MetagameLootbox* box = pilot.lootboxes->GetById("lb-b");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(config.SkipDeliveryCosts(), nullptr);
    // Priced after the step's wait has moved the clocks, so the cost matches the time left at that
    // moment, a minute into the delivery.
    const std::int64_t cost = config.SkipDeliveryCosts()->CalculateCost(purchases.GetRemainingTimeForLootbox(*box));
    purchases.PurchaseLootboxInstantOpen("lb-b", cost, [ok](const protos::Rewards&) { ok(); }, fail);
  };
  const BoxOperation claimWings = [&](RequestorSuccess ok, RequestorFailure fail) {
    upgrades.ClaimAircraftUpgrade(wings, ok, fail);
  };
  // Building the table runs nothing; the operations are called in the loop below. The waits add
  // up: lb-a is started, refused nothing yet at 10 s, and claimed at 10 + 900 = 910 s, past its
  // 900. The wings are claimed too early at 10 s and then at 10 + 600 = 610 s, past their 600.
  const struct {
    const char* what;
    std::int64_t wait;  // seconds on both clocks before it
    BoxOperation operation;
    // The failure code expected from the device's requestor; an empty string means the step must
    // succeed.
    const char* code;
  } steps[] = {
      {"the boxes fetched", 0, get, ""},
      {"the bronze box's delivery started", 0, unlock("lb-a"), ""},
      {"a second delivery while one runs", 10, unlock("lb-b"), MetagameLootboxRequestor::AlreadyUnlocking},
      {"claimed before it is ready", 0, claim("lb-a"), "CV-409"},
      {"claimed once ready", kBronzeSeconds, claim("lb-a"), ""},
      {"claimed again", 0, claim("lb-a"), "CV-409"},
      {"the next box may start now", 0, unlock("lb-b"), ""},
      {"and is opened at once a minute later", 60, openNow, ""},
      {"it cannot be claimed after that", 0, claim("lb-b"), "CV-409"},
      {"wings II bought", 0, buyWings, ""},
      {"wings II claimed before its delivery is done", 10, claimWings, "CV-409"},
      {"wings II claimed when done", kPartSeconds, claimWings, ""},
      {"wings II claimed again", 0, claimWings, "CV-409"},
      {"the boxes fetched again", 0, get, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    SetNow(now + step.wait);
    // Taken after the clocks have moved and before the operation, so a difference found afterwards
    // comes from the operation itself.
    const PlayerRecord before = *backend->Record(pilot.id);
    EXPECT_EQ(Call(step.operation), step.code);
    if (*step.code != '\0') {
      // Compares the whole record, so a refused step may not charge, move a ready time or remove a
      // box.
      EXPECT_EQ(*backend->Record(pilot.id), before) << "a refusal changes no record";
    }
    // Runs after refusals as well, so a device that changed its caches before the answer and did
    // not restore them would be caught.
    ExpectAgreed(pilot, *deliveries, *aircrafts);
  }
  PlayerRecord record = *backend->Record(pilot.id);
  const OwnedAircraft* jet = record.Aircraft("aircraft_a");
  ASSERT_NE(jet, nullptr);
  // ExpectAgreed would also pass if both sides had stayed at level 1; this pins the level the
  // claim must have reached.
  EXPECT_EQ(jet->upgrades.at("Wings"), 2);
}

// The device's clock two seconds behind the backend's: a speed-up priced by
// the device at a diamond more than the backend's clock gives (a chest
// opened at once, a part's delivery skipped) is booked at the backend's charge.
TEST_F(LootboxRoutesTest, ASpeedUpIsBookedAtTheBackendsChargeWhenTheDevicesClockLags) {
  Pilot& pilot = NewPilot(0);
  GiveBoxes(pilot, {{"lb-a", "Bronze"}});
  ASSERT_TRUE(backend->ReadRecords([&](RecordsStore::Records& r) {
    SqliteStatement& update = r.Database().Prepare("UPDATE players SET hard = 100 WHERE id = ?");
    update.Bind(1, pilot.id);
    update.Step();
  }));
  const protos::AuthenticateResponse login = LogIn(pilot);
  pilot.player->UpdateCache(login);
  auto deliveries = std::make_shared<MetagamePendingDeliveriesCache>();
  auto aircrafts = std::make_shared<MetagameAircraftsCache>();
  aircrafts->UpdateCache(login.aircrafts());
  MetagameLootboxRequestor boxes(pilot.client, pilot.lootboxes, deliveries, pilot.rewards, config);
  MetagamePurchaseRequestor purchases(pilot.client,
                                      MetagamePurchaseCaches{pilot.player, aircrafts, deliveries, pilot.consumables,
                                                             pilot.lootboxes,
                                                             std::make_shared<MetagameDecalsCache>(config, nullptr),
                                                             std::make_shared<MetagamePaintJobsCache>()},
                                      pilot.rewards, config, nullptr);
  ASSERT_NE(config.SkipDeliveryCosts(), nullptr);
  // SetNow moves both clocks, so the device's must be set back after it; in the other order the
  // lag would be lost.
  const auto lagged = [&](std::int64_t seconds) {
    SetNow(now + seconds);
    deviceClock->Set(DateTime::FromUnixTimeSeconds(now - 2));
  };
  const std::string wings = "aircraft_a:Wings:2";
  // Gives -1 when the delivery is missing, which cannot equal the expected price, so the check
  // fails without dereferencing the end iterator.
  const auto skipCost = [&] {
    const auto it = deliveries->PendingDeliveries().find(wings);
    return it == deliveries->PendingDeliveries().end()
               ? std::int64_t{-1}
               : config.SkipDeliveryCosts()->CalculateCost(it->second.TimeRemaining());
  };
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { boxes.GetLootboxes(ok, fail); }), "");
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { boxes.UnlockLootbox("lb-a", ok, fail); }), "");

  // 100 s on: 800 s left by the backend (8), 802 by the device (9).
  lagged(100);
  const MetagameLootbox* box = pilot.lootboxes->GetById("lb-a");
  ASSERT_NE(box, nullptr);
  // The prices in this test fit one diamond for each begun 100 s: 800 s gives 8 and 802 s gives 9.
  const std::int64_t shown = config.SkipDeliveryCosts()->CalculateCost(purchases.GetRemainingTimeForLootbox(*box));
  // Confirms that the two clocks really disagree on the price. A wait of 150 s would leave 750 and
  // 752 s, both 8 diamonds, and the test would prove nothing.
  EXPECT_EQ(shown, 9);
  const std::int64_t hardBefore = Hard(pilot.id);
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
              purchases.PurchaseLootboxInstantOpen("lb-a", shown, [ok](const protos::Rewards&) { ok(); }, fail);
            }),
            "");
  // The opened box may itself give hard currency, so this is an upper bound and not an exact
  // balance: from 100, at most 93 may remain.
  EXPECT_LE(Hard(pilot.id), hardBefore - 8 + 1) << "8 charged, at most 1 drawn";
  // A device that had deducted the 9 it showed would now differ from the records.
  EXPECT_EQ(pilot.player->HardCurrency(), Hard(pilot.id));

  // A part bought with the clocks agreeing, its skip 100 s on: 500 s left by
  // the backend (5), 502 by the device (6).
  SetNow(now);
  // The lag must be gone before the purchase, because the device times this delivery by its own
  // clock. Started 2 s behind, it would also end 2 s early, leaving 500 s on both sides and no
  // difference in price.
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
              purchases.PurchaseAircraftUpgrade(wings, [&, ok] {
                deliveries->CreateDelivery(wings, "upgrade", static_cast<float>(kPartSeconds));
                ok();
              }, fail);
            }),
            "");
  lagged(100);
  EXPECT_EQ(skipCost(), 6);
  const std::int64_t beforeSkip = Hard(pilot.id);
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) {
              purchases.PurchaseAircraftUpgradeSkipDeliveryTime(wings, skipCost(), ok, fail);
            }),
            "");
  // Skipping a delivery draws no reward, so the charge can be checked exactly: 5 by the backend's
  // clock, although the device offered 6.
  EXPECT_EQ(Hard(pilot.id), beforeSkip - 5);
  EXPECT_EQ(pilot.player->HardCurrency(), Hard(pilot.id));
}

}  // namespace
}  // namespace cv
