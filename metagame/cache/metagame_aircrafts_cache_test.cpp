/*
 * Checks which aircraft each change reaches and how many notifications it causes. Notifications
 * are posted rather than delivered at once, so a test makes its changes, calls RunPosted and then
 * compares the counter. The fixture starts with jet_a selected and jet_b owned but not selected.
 */
#include "metagame/cache/metagame_aircrafts_cache.h"

#include <gtest/gtest.h>

#include "metagame/cache/testing/cache_test_fixture.h"
#include "player_aircraft.pb.h"

namespace cv {
namespace {

protos::Aircraft Message(const std::string& aircraftId, bool selected,
                         std::initializer_list<std::pair<const std::string, std::int32_t>> upgrades = {}) {
  protos::Aircraft message;
  // The own id and the catalogue id differ, so code that mixed them up would fail the lookups.
  message.set_id("own-" + aircraftId);
  message.set_aircraftid(aircraftId);
  message.set_selected(selected);
  message.mutable_upgrades()->insert(upgrades.begin(), upgrades.end());
  // Set on each message to show that the cache loads normally with a delivery pending.
  message.mutable_pendingdelivery()->set_itemid(aircraftId + ":wings:3");
  return message;
}

class AircraftsCacheTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    google::protobuf::RepeatedPtrField<protos::Aircraft> owned;
    *owned.Add() = Message("jet_a", true, {{"wings", 2}, {"engine", 3}});
    *owned.Add() = Message("jet_b", false, {{"wings", 1}});
    cache.UpdateCache(owned);
    // Runs the notification of the initial load, so that the tests start with nothing posted.
    RunPosted();
  }
  MetagameAircraftsCache cache;
};

TEST_F(AircraftsCacheTest, SelectingAnUnownedAircraftChangesAndPostsNothing) {
  auto notified = CountNotifications(cache);
  EXPECT_FALSE(cache.SetSelectedAircraft("jet_z"));
  EXPECT_TRUE(cache.IsSelected("jet_a"));
  EXPECT_EQ(RunPosted(), 0u);

  // Selecting the current aircraft again still succeeds and notifies, which makes the final count
  // 2.
  EXPECT_TRUE(cache.SetSelectedAircraft("jet_a")) << "the selected one again";
  EXPECT_TRUE(cache.SetSelectedAircraft("jet_b"));
  EXPECT_EQ(cache.SelectedAircraft()->AircraftId, "jet_b");
  EXPECT_FALSE(cache.OwnedAircrafts()[0].Selected);
  RunPosted();
  EXPECT_EQ(*notified, 2);
}

TEST_F(AircraftsCacheTest, UpgradesAndBattlesGoToTheSelectedAircraftOnly) {
  auto notified = CountNotifications(cache);
  cache.UpdateAircraftUpgradePart("turbo", 1);  // jet_a has no turbo
  EXPECT_EQ(cache.SelectedAircraft()->Upgrades.size(), 2u);
  EXPECT_EQ(RunPosted(), 0u);
  cache.UpdateAircraftUpgradePart("wings", 3);
  cache.AddBattle(true);
  cache.AddBattle(false);
  cache.AddBattle(false);
  EXPECT_EQ(cache.OwnedAircrafts()[0].Upgrades.at("wings"), 3);
  EXPECT_EQ(cache.OwnedAircrafts()[1].Upgrades.at("wings"), 1);
  EXPECT_EQ(cache.OwnedAircrafts()[0].Wins, 1);
  EXPECT_EQ(cache.OwnedAircrafts()[0].Losses, 2);
  RunPosted();
  // One for the wings and one for each of the three battles; the missing turbo part added none.
  EXPECT_EQ(*notified, 4);
}

TEST_F(AircraftsCacheTest, WithoutASelectedAircraftNothingChanges) {
  google::protobuf::RepeatedPtrField<protos::Aircraft> owned;
  *owned.Add() = Message("jet_a", false, {{"wings", 2}});
  // Replaces both aircraft of the fixture, leaving a single one that is owned but not selected.
  cache.UpdateCache(owned);
  RunPosted();
  EXPECT_EQ(cache.SelectedAircraft(), nullptr);
  EXPECT_FALSE(cache.IsSelected("jet_a"));
  EXPECT_TRUE(cache.IsOwned("jet_a"));
  // Counting starts after the reload's own notification has run, so the expected count is 0.
  auto notified = CountNotifications(cache);
  cache.UpdateAircraftUpgradePart("wings", 5);
  cache.AddBattle(true);
  EXPECT_EQ(cache.OwnedAircrafts()[0].Upgrades.at("wings"), 2);
  EXPECT_EQ(cache.OwnedAircrafts()[0].Wins, 0);
  RunPosted();
  EXPECT_EQ(*notified, 0);
}

TEST_F(AircraftsCacheTest, APurchasedAircraftIsAppended) {
  auto notified = CountNotifications(cache);
  cache.AddOwnedAircraft(Message("jet_c", false));
  // The two aircraft of the fixture stay in front, so the new one is at index 2.
  ASSERT_EQ(cache.OwnedAircrafts().size(), 3u);
  EXPECT_EQ(cache.OwnedAircrafts()[2].Id, "own-jet_c");
  RunPosted();
  EXPECT_EQ(*notified, 1);
}

TEST(MetagameAircraftTest, UpgradesToStringJoinsThePartsInTheMapsOrder) {
  EXPECT_EQ(MetagameAircraft().UpgradesToString(), "");
  EXPECT_EQ((MetagameAircraft{.Upgrades = {{"wings", 2}}}.UpgradesToString()), "wings:2");
  // Wings stay ahead of engine, as inserted; a map sorted by key would put engine first.
  EXPECT_EQ((MetagameAircraft{.Upgrades = {{"wings", 2}, {"engine", 3}}}.UpgradesToString()), "wings:2|engine:3");
  MetagameAircraft grown;
  grown.Upgrades["turbo"] = 1;
  grown.Upgrades["cockpit"] = 4;
  grown.Upgrades["turbo"] = 2;  // keeps its place
  EXPECT_EQ(grown.UpgradesToString(), "turbo:2|cockpit:4");
}

}  // namespace
}  // namespace cv
