// Fuel and the daily free item through the device's energy and free item
// requestors on the game backend, both clocks held by the test: the tank,
// its recharge and the balances the device shows against the records.
#include <gtest/gtest.h>

#include "metagame/client/backend_routes.h"
#include "tools/backend/testing/backend_routes_fixture.h"

namespace cv {
namespace {

using FuelOperation = std::function<void(RequestorSuccess, RequestorFailure)>;

constexpr std::int64_t kDay = 86400;
// The data set's energy settings and refill price, and the backend's first balance.
constexpr std::int64_t kRechargeSeconds = 1800;
constexpr std::int64_t kRefillHard = 10;
constexpr std::int64_t kStartingHard = 25;

class FuelRoutesTest : public BackendRoutesTest {
 protected:
  void SetUp() override {
    BackendRoutesTest::SetUp();
    HoldDeviceClock();
  }
  // The seconds to the next free charge, by the records' start of the recharge.
  std::int64_t RechargeLeft(const PlayerRecord& record) const {
    if (record.energyRechargeStartedAt == 0) return 0;
    return std::max<std::int64_t>(kRechargeSeconds - (now.load() - record.energyRechargeStartedAt), 0);
  }
  void ExpectAgreed(Pilot& pilot) {
    const PlayerRecord record = *backend->Record(pilot.id);
    EXPECT_EQ(pilot.energy->Charges(), record.energy);
    // A full tank runs no recharge: what the device would count from is the
    // start it keeps for a spend.
    if (record.energy < 5) {
      EXPECT_EQ(static_cast<std::int64_t>(
                    pilot.energy->FreeRechargeTimeRemaining(DateTime::FromUnixTimeSeconds(now.load())).TotalSeconds()),
                RechargeLeft(record));
    }
    EXPECT_EQ(pilot.player->HardCurrency(), record.hard);
    EXPECT_EQ(pilot.player->SoftCurrency(), record.soft);
  }
};

TEST_F(FuelRoutesTest, TheTankItsRechargeAndRefillsAgreeWithTheRecords) {
  Pilot& pilot = NewPilot(0);
  ASSERT_EQ(pilot.energy->Charges(), 5);
  const FuelOperation decrease = [&](RequestorSuccess ok, RequestorFailure fail) { pilot.fuel->Decrease(ok, fail); };
  const FuelOperation empty = [&](RequestorSuccess ok, RequestorFailure fail) { pilot.fuel->Empty(ok, fail); };
  const FuelOperation refill = [&](RequestorSuccess ok, RequestorFailure fail) { pilot.fuel->BuyRefill(ok, fail); };
  const struct {
    const char* what;
    std::int64_t wait;  // seconds on both clocks before it
    FuelOperation operation;
    const char* code;
    std::int32_t charges;
    std::int64_t hard;
  } steps[] = {
      {"a charge taken from a full tank starts the recharge", 0, decrease, "", 4, kStartingHard},
      {"half the recharge later", kRechargeSeconds / 2, decrease, "", 3, kStartingHard},
      {"the tank emptied", 10, empty, "", 0, kStartingHard},
      {"a refill for the data set's price", 0, refill, "", 5, kStartingHard - kRefillHard},
      {"a charge, then a whole recharge: full again", 0, decrease, "", 4, kStartingHard - kRefillHard},
      {"emptied a whole recharge later, the device's own recharge included", kRechargeSeconds, empty, "", 0, kStartingHard - kRefillHard},
      {"a second refill", 0, refill, "", 5, kStartingHard - 2 * kRefillHard},
      {"a third is not affordable: nothing is sent", 0, refill, "CV-CURR-000", 5, kStartingHard - 2 * kRefillHard},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    SetNow(now + step.wait);
    pilot.energy->ExecuteOnTick();  // the device's own recharge, as the hangar's tick runs it
    EXPECT_EQ(Call(step.operation), step.code);
    EXPECT_EQ(pilot.energy->Charges(), step.charges);
    EXPECT_EQ(backend->Record(pilot.id)->hard, step.hard);
    ExpectAgreed(pilot);
  }

  // A device that believes it can pay is refused by the records, which stay.
  pilot.player->AddHardCurrency(100);
  EXPECT_EQ(Call(refill), "CV-CURR-000");
  EXPECT_EQ(backend->Record(pilot.id)->hard, kStartingHard - 2 * kRefillHard);
  // A login shows the tank as the records hold it.
  Pilot& again = Reconnect(pilot);
  ExpectAgreed(again);

  // A full tank's login runs no recharge on the device either: a charge spent
  // more than a period later starts one then, and the next tick keeps it spent.
  ASSERT_EQ(again.energy->Charges(), 5);
  SetNow(now + kRechargeSeconds + 60);
  again.energy->ExecuteOnTick();
  EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { again.fuel->Decrease(ok, fail); }), "");
  again.energy->ExecuteOnTick();
  EXPECT_EQ(again.energy->Charges(), 4);
  EXPECT_EQ(backend->Record(again.id)->energy, 4);
  ExpectAgreed(again);
}

// A refill priced by tier costs the records what it costs the device.
TEST_F(FuelRoutesTest, ARefillCostsThePlayersTierPrice) {
  const std::string base = R"("energy.refill": {"Reward": {"Currency": {}, "Consumables": []}, "Price": {"Hard": 10})";
  const std::size_t at = document.find(base);
  ASSERT_NE(at, std::string::npos);
  document.replace(at, base.size(), R"("energy.refill": {"Reward": {"Currency": {}, "Consumables": []}, "Price": {"Hard": 10, "IncreasePerTier": 3})");
  ASSERT_TRUE(LoadRemoteConfigs(config, document));
  StartBackend(true);
  Pilot& first = NewPilot(0);
  ASSERT_TRUE(backend->ReadRecords([&](RecordsStore::Records& r) {
    SqliteStatement& update = r.Database().Prepare("UPDATE players SET tier = 2 WHERE id = ?");
    update.Bind(1, first.id);
    update.Step();
  }));
  Pilot& pilot = Reconnect(first);
  ASSERT_EQ(pilot.player->Tier(), 2);
  ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot.fuel->Empty(ok, fail); }), "");
  EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot.fuel->BuyRefill(ok, fail); }), "");
  EXPECT_EQ(backend->Record(pilot.id)->hard, kStartingHard - kRefillHard - 3);
  ExpectAgreed(pilot);
}

// One free item a UTC day: the device books it as it claims, the backend
// once a day, renewed at midnight by its own clock.
TEST_F(FuelRoutesTest, TheFreeItemIsClaimedOnceADayAndRenewsAtMidnight) {
  Pilot& pilot = NewPilot(0);
  Pilot& other = Reconnect(pilot);  // a second device of the same player, logged in before the claim
  const FuelOperation claim = [&](RequestorSuccess ok, RequestorFailure fail) { pilot.freeItem->Claim(ok, fail); };
  const std::int64_t midnight = kRoutesNewYear + kDay;
  ASSERT_NE(pilot.store->FreeItem(), nullptr);
  EXPECT_FALSE(pilot.store->FreeItem()->claimed);

  ASSERT_EQ(Call(claim), "");
  EXPECT_EQ(backend->Record(pilot.id)->soft, kRoutesStartingSoft + 100);
  ExpectAgreed(pilot);
  EXPECT_EQ(Call(claim), MetagameFreeItemRequestor::InvalidFreeItem);
  // The other device did not know: the backend refuses it and books nothing more.
  EXPECT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { other.freeItem->Claim(ok, fail); }), "CV-409");
  EXPECT_EQ(backend->Record(pilot.id)->soft, kRoutesStartingSoft + 100);

  struct Moment {
    const char* what;
    std::int64_t at;
    bool renewed;  // the device's item is due and fetched unclaimed
  };
  const Moment moments[] = {{"a second before midnight", midnight - 1, false},
                            {"midnight UTC", midnight, true},
                            {"later that day", midnight + 3600, false}};
  std::int64_t soft = kRoutesStartingSoft + 100;
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    SetNow(m.at);
    EXPECT_EQ(pilot.store->IsFreeItemInvalidated(), m.renewed);
    if (pilot.store->IsFreeItemInvalidated()) {
      ASSERT_EQ(Call([&](RequestorSuccess ok, RequestorFailure fail) { pilot.freeItem->Get(ok, fail); }), "");
      EXPECT_EQ(pilot.store->FreeItem()->RefreshedAt, midnight);
    }
    EXPECT_EQ(Call(claim), m.renewed ? "" : MetagameFreeItemRequestor::InvalidFreeItem);
    if (m.renewed) soft += 100;
    EXPECT_EQ(backend->Record(pilot.id)->soft, soft);
    ExpectAgreed(pilot);
  }
}

}  // namespace
}  // namespace cv
