/*
 * Checks spending, free recharging and the cap of the energy cache at chosen moments. A test sets
 * the state through Login(), Refill() or spending, moves the clock with SetNow() and calls
 * ExecuteOnTick() itself, as the cache has no tick system here. The settings are a maximum of 10,
 * a cost of 2 per match and a period of 600 seconds, unless a test loads others.
 */
#include "metagame/cache/metagame_energy_cache.h"

#include <gtest/gtest.h>

#include "app/time/date_time_extensions.h"
#include "energy.pb.h"
#include "metagame/cache/testing/cache_test_fixture.h"

namespace cv {
namespace {

class EnergyCacheTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    config.energyData.Load({.MaxCharges = 10, .ChargesPerMatch = 2, .FreeRechargeDurationSeconds = 600});
  }
  // A payload with that many charges and a period started `ago` before the start.
  void Login(std::int64_t charges, TimeSpan ago) {
    protos::Energy energy;
    energy.set_charges(charges);
    energy.set_freerechargestartedatunix(DateTimeExtensions::ToEpoch(start - ago));
    cache.UpdateCache(energy);
  }
  MetagameEnergyCache cache{config};
};

TEST_F(EnergyCacheTest, SpendingFromFullStartsTheRechargeOnce) {
  // A refill leaves the cache idle, so the first spending starts the period. The second comes 30
  // seconds later and must not move that start, or frequent play would put off the free charge.
  cache.Refill();
  EXPECT_EQ(cache.FreeRechargeStartedAt(), DateTime::MinValue());
  cache.ConsumePvPEnergy();
  EXPECT_EQ(cache.Charges(), 8);
  EXPECT_EQ(cache.FreeRechargeStartedAt(), start);
  SetNow(start + TimeSpan::FromSeconds(30));
  cache.ConsumePvPEnergy();
  EXPECT_EQ(cache.Charges(), 6);
  EXPECT_EQ(cache.FreeRechargeStartedAt(), start) << "the running period is kept";
}

TEST_F(EnergyCacheTest, TheTickAddsOneChargeWhenThePeriodIsOverAndStartsTheNextThen) {
  // 599 of 600 seconds have passed, so the first tick does nothing. The second comes exactly when
  // the period ends and counts the next from then, so the third finds it just begun.
  Login(5, TimeSpan::FromSeconds(599));
  EXPECT_EQ(cache.FreeRechargeTimeRemaining(start), TimeSpan::FromSeconds(1));
  auto notified = CountNotifications(cache);
  cache.ExecuteOnTick();
  EXPECT_EQ(cache.Charges(), 5);
  const DateTime due = start + TimeSpan::FromSeconds(1);
  SetNow(due);
  EXPECT_EQ(cache.FreeRechargeTimeRemaining(due), TimeSpan::Zero());
  cache.ExecuteOnTick();
  EXPECT_EQ(cache.Charges(), 6);
  EXPECT_EQ(cache.FreeRechargeStartedAt(), due);
  cache.ExecuteOnTick();
  EXPECT_EQ(cache.Charges(), 6) << "one charge a period";
  RunPosted();
  EXPECT_EQ(*notified, 1);
}

TEST_F(EnergyCacheTest, AfterALongAbsenceTheFirstTickAddsOneChargeAndTheNextComeAPeriodApart) {
  // Ten hours hold sixty periods, yet the first tick adds one charge and restarts the period at
  // the present.
  Login(1, TimeSpan::FromHours(10));
  cache.ExecuteOnTick();
  EXPECT_EQ(cache.Charges(), 2);
  SetNow(start + TimeSpan::FromSeconds(599));
  cache.ExecuteOnTick();
  EXPECT_EQ(cache.Charges(), 2);
  SetNow(start + TimeSpan::FromSeconds(600));
  cache.ExecuteOnTick();
  EXPECT_EQ(cache.Charges(), 3);
}

TEST_F(EnergyCacheTest, ReachingTheMaximumStopsTheRecharge) {
  Login(9, TimeSpan::FromSeconds(600));
  cache.ExecuteOnTick();
  EXPECT_EQ(cache.Charges(), 10);
  EXPECT_EQ(cache.FreeRechargeStartedAt(), DateTime::MinValue());
  cache.ExecuteOnTick();
  EXPECT_EQ(cache.Charges(), 10);
}

TEST_F(EnergyCacheTest, AZeroDurationReadsOneHourAndNeverRecharges) {
  config.energyData.Load({.MaxCharges = 10, .ChargesPerMatch = 2, .FreeRechargeDurationSeconds = 0});
  Login(3, TimeSpan::FromHours(100));
  EXPECT_EQ(cache.FreeRechargeTimeRemaining(start), TimeSpan::FromHours(1));
  cache.Refill();
  EXPECT_EQ(cache.FreeRechargeTimeRemaining(start), TimeSpan::FromHours(1));
  // Starts a period from a full 10, leaving 6; three days later the time remaining still reads one
  // hour, so the tick adds nothing.
  cache.Consume(4);
  SetNow(start + TimeSpan::FromDays(3));
  cache.ExecuteOnTick();
  EXPECT_EQ(cache.Charges(), 6);
}

TEST_F(EnergyCacheTest, TheMaximumCapsStoredAndReadValues) {
  Login(25, TimeSpan::Zero());
  EXPECT_EQ(cache.Charges(), 10);
  Login(INT64_MAX, TimeSpan::Zero());
  EXPECT_EQ(cache.Charges(), 10) << "a 64-bit count is not wrapped";
  config.energyData.Load({.MaxCharges = 4, .ChargesPerMatch = 2, .FreeRechargeDurationSeconds = 600});
  EXPECT_EQ(cache.Charges(), 4) << "a lowered maximum shows at once";
  // Works from the 4 it reads, not the larger stored count: 4 + 5 is cut to 4 and stored, so
  // raising the maximum later reveals nothing more.
  cache.Recharge(5);
  config.energyData.Load({.MaxCharges = 10, .ChargesPerMatch = 2, .FreeRechargeDurationSeconds = 600});
  EXPECT_EQ(cache.Charges(), 4) << "a recharge stores no more than the maximum it saw";
}

TEST_F(EnergyCacheTest, ACountArrivingBeforeTheConfigurationIsKeptForIt) {
  config.energyData.Load({});  // the authored default, no maximum yet
  Login(8, TimeSpan::Zero());
  EXPECT_EQ(cache.Charges(), 0);
  config.energyData.Load({.MaxCharges = 10, .ChargesPerMatch = 2, .FreeRechargeDurationSeconds = 600});
  EXPECT_EQ(cache.Charges(), 8);
}

TEST_F(EnergyCacheTest, SpendingPastZeroStoresANegativeCount) {
  Login(1, TimeSpan::Zero());
  EXPECT_FALSE(cache.HasEnoughEnergyForPvP());
  // 1 - 3 gives -2, which the recharge must make good first: -2 + 4 is 2, just the cost of one
  // match.
  cache.Consume(3);
  EXPECT_EQ(cache.Charges(), -2);
  EXPECT_FALSE(cache.HasEnoughEnergyForPvP());
  cache.Recharge(4);
  EXPECT_EQ(cache.Charges(), 2);
  EXPECT_TRUE(cache.HasEnoughEnergyForPvP());
}

TEST_F(EnergyCacheTest, ThePayloadsEpochIsARunningPeriod) {
  protos::Energy energy;
  energy.set_charges(10);
  energy.set_freerechargestartedatunix(0);
  cache.UpdateCache(energy);
  EXPECT_EQ(cache.FreeRechargeStartedAt(), DateTime::UnixEpoch());
  // The epoch is later than the minimum instant, so spending keeps it; that period is long over,
  // and the next tick restores the spent charge.
  cache.Consume(1);
  EXPECT_EQ(cache.FreeRechargeStartedAt(), DateTime::UnixEpoch()) << "kept: not idle";
  cache.ExecuteOnTick();
  EXPECT_EQ(cache.Charges(), 10);
}

}  // namespace
}  // namespace cv
