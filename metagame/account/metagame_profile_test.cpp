/*
 * Builds profiles from both sources and checks the copied fields, the two ways of having no clan,
 * and the sort. Local data enters through a login message given to the caches, and a profile made
 * afterwards reads it from there. A profile is a snapshot, so each change of the caches needs a
 * new one.
 */
#include "metagame/account/metagame_profile.h"

#include <gtest/gtest.h>

#include "app/model/leagues_data.h"
#include "metagame/account/metagame_caches.h"
#include "metagame/cache/testing/cache_test_fixture.h"
#include "profile.pb.h"

namespace cv {
namespace {

class MetagameProfileTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    caches = std::make_unique<MetagameCaches>(config, nullptr, flags);
  }
  void TearDown() override {
    // The caches were built on the base fixture's configuration, so they go before it is torn
    // down.
    caches.reset();
    CacheTest::TearDown();
  }

  // Declared before the caches that are built with it, so it outlives them.
  FlagCollection flags;
  std::unique_ptr<MetagameCaches> caches;
};

TEST_F(MetagameProfileTest, TheOwnProfileShowsTheCachesAndThePlayersLeague) {
  // Three tiers of three divisions: index 7 is the third tier's second division.
  LeagueConfig leagues;
  for (const char* id : {"bronze", "silver", "gold"}) leagues.Leagues.push_back({id, {{}, {}, {}}, 0});
  config.leaguesData.Load(leagues);
  protos::AuthenticateResponse login;
  login.set_playerid("p-1");
  login.set_playername("Maverick");
  login.set_playerflagid("BR");
  login.set_playerxp(1200);
  login.set_wins(7);
  login.set_losses(3);
  login.set_createdatunix(1700000000);
  login.set_leagueindex(7);
  // Calling the mutable accessor marks a sub-message as present even though no field is set.
  login.mutable_playerenergy();
  login.mutable_freeitem();
  auto* aircraft = login.add_aircrafts();
  aircraft->set_id("a-1");
  aircraft->set_aircraftid("f1");
  login.add_decals()->set_id("d-1");
  login.add_paintjobs()->set_id("pj-1");
  caches->HookPlayerData(1, login);

  MetagameProfile own(*caches);
  EXPECT_EQ(own.PlayerId, "p-1");
  EXPECT_EQ(own.PlayerName, "Maverick");
  EXPECT_EQ(own.PlayerFlagId, "BR");
  EXPECT_EQ(own.PlayerXp, 1200);
  EXPECT_EQ(own.Wins, 7);
  EXPECT_EQ(own.Losses, 3);
  EXPECT_EQ(own.CreatedAtUnix, 1700000000);
  ASSERT_EQ(own.Aircrafts.size(), 1u);
  EXPECT_EQ(own.Aircrafts[0].Id, "a-1");
  EXPECT_EQ(own.Decals.size(), 1u);
  EXPECT_EQ(own.PaintJobs.size(), 1u);
  const League league = own.GetLeague(config);
  EXPECT_EQ(league, caches->Player->League());
  // With three divisions in a tier, 7 is 2 * 3 + 1: tier index 2, counted from zero, and the
  // remainder 1 is the second division, counted from one.
  EXPECT_EQ(league.TierIndex, 2);
  EXPECT_EQ(league.Division, 2);
  // Without a clan: no clan at all.
  EXPECT_FALSE(own.Clan.has_value());
  EXPECT_FALSE(own.HasClan());

  login.mutable_clan()->set_hasclan(true);
  login.mutable_clan()->set_id("c-1");
  caches->HookPlayerData(2, login);
  // The earlier profile keeps its absent clan; only one made after the second login sees the clan.
  MetagameProfile inClan(*caches);
  ASSERT_TRUE(inClan.HasClan());
  EXPECT_EQ(inClan.Clan->Id, "c-1");
}

TEST_F(MetagameProfileTest, AnotherPlayersProfileWithoutAClanHasTheEmptyClan) {
  protos::Profile message;
  message.set_playerid("p-9");
  message.set_playername("Iceman");
  message.set_leagueindex(2);
  message.add_aircrafts()->set_id("a-9");
  message.add_decals()->set_id("d-9");
  message.add_paintjobs()->set_id("pj-9");
  MetagameProfile other(message);
  EXPECT_EQ(other.PlayerId, "p-9");
  EXPECT_EQ(other.PlayerName, "Iceman");
  EXPECT_EQ(other.LeagueIndex, 2);
  EXPECT_EQ(other.Aircrafts.size(), 1u);
  EXPECT_EQ(other.Decals.size(), 1u);
  EXPECT_EQ(other.PaintJobs.size(), 1u);
  // The optional is filled but its clan has no id, so has_value alone would wrongly suggest a
  // clan.
  ASSERT_TRUE(other.Clan.has_value());
  EXPECT_TRUE(other.Clan->Id.empty());
  EXPECT_FALSE(other.HasClan());

  message.mutable_clan()->set_hasclan(true);
  message.mutable_clan()->set_id("c-9");
  EXPECT_TRUE(MetagameProfile(message).HasClan());
}

TEST_F(MetagameProfileTest, AircraftSortByWinsMinusLossesHighestFirstWithoutTouchingTheCache) {
  protos::Profile message;
  // The differences are -4, 8 and 2. Sorting by wins alone would give a, c, b, so the expected a,
  // b, c shows that losses count too.
  for (auto [id, wins, losses] : {std::tuple{"c", 5, 9}, std::tuple{"a", 10, 2}, std::tuple{"b", 3, 1}}) {
    auto* aircraft = message.add_aircrafts();
    aircraft->set_id(id);
    aircraft->set_wins(wins);
    aircraft->set_losses(losses);
  }
  MetagameProfile other(message);
  other.SortAirplanesByWinsLosses();
  std::vector<std::string> order;
  for (const auto& aircraft : other.Aircrafts) order.push_back(aircraft.Id);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));

  protos::AuthenticateResponse login;
  login.mutable_playerenergy();
  login.mutable_freeitem();
  *login.mutable_aircrafts() = message.aircrafts();
  caches->HookPlayerData(1, login);
  MetagameProfile own(*caches);
  own.SortAirplanesByWinsLosses();
  EXPECT_EQ(own.Aircrafts[0].Id, "a");
  // The cache still starts with "c", the first aircraft of the message, because the profile sorted
  // its own copy.
  EXPECT_EQ(caches->Aircrafts->OwnedAircrafts()[0].Id, "c");
}

}  // namespace
}  // namespace cv
