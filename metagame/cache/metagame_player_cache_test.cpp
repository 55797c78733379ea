/*
 * Drives the account cache through its public calls, with a small rank ladder and a clock the
 * tests set themselves. Notifications are posted rather than delivered at once, so a test runs
 * RunPosted before it reads a count, and often once beforehand to drain what its setup caused. The
 * fixture's Login builds a minimal payload that single tests extend with the field they are about.
 */
#include "metagame/cache/metagame_player_cache.h"

#include <gtest/gtest.h>

#include "app/time/date_time_extensions.h"
#include "authenticate.pb.h"
#include "create_account.pb.h"
#include "get_league_info.pb.h"
#include "metagame/cache/testing/cache_test_fixture.h"
#include "metagame/data/economy_data.h"

namespace cv {
namespace {

// The cache is constructed before SetUp fills the ladder, which works because it keeps a reference
// to the configuration and looks ranks up at each read. It gets no tick system, so the tests call
// ExecuteOnTick by hand.
class PlayerCacheTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    // Positions count from zero: cadet is 0, pilot 1 and ace 2, the numbers HasEnoughRank is asked
    // about.
    config.rankData.MutableConfig() = {{.Id = "cadet", .XpNeeded = 0}, {.Id = "pilot", .XpNeeded = 100},
                                       {.Id = "ace", .XpNeeded = 500}};
  }
  // Fields left unset read as protobuf defaults: an empty country, zero balances, no league result
  // and a ban time of 0.
  protos::AuthenticateResponse Login(std::int64_t xp = 0) {
    protos::AuthenticateResponse login;
    login.set_playerid("p-1");
    login.set_playername("Maverick");
    login.set_playerxp(xp);
    login.set_tier(2);
    login.set_clanid("clan-9");
    return login;
  }
  MetagamePlayerCache cache{config};
};

// The three notifications expected at the end come from the creation payload, the clan change and
// the login.
TEST_F(PlayerCacheTest, TheAccountPayloadsFillTheCacheAndNotify) {
  auto notified = CountNotifications(cache);
  protos::CreateAccountResponse created;
  created.set_playerid("p-1");
  created.set_playername("Rookie");
  created.set_playerflagid("pt");
  created.set_playersoftcurrency(300);
  created.set_wins(1);
  created.set_losses(2);
  created.set_createdatunix(1'700'000'000);
  (*created.mutable_playeronboarding())["FirstBattleStep"] = 1;
  cache.UpdateCache(created);
  EXPECT_EQ(cache.Name(), "Rookie");
  EXPECT_EQ(cache.CountryCode(), "pt");
  EXPECT_EQ(cache.SoftCurrency(), 300);
  EXPECT_EQ(cache.TotalBattles(), 3);
  EXPECT_EQ(cache.CreatedAtUnix(), 1'700'000'000);
  EXPECT_TRUE(cache.HasCompletedOnboardingStep("FirstBattleStep"));
  EXPECT_TRUE(cache.ClanId().empty());
  // Gives the login below a clan to replace, so that clan-9 is shown to come from the payload.
  cache.UpdateClanId("clan-2");
  EXPECT_EQ(cache.ClanId(), "clan-2");

  protos::AuthenticateResponse login = Login();
  login.mutable_leagueprogressresult()->set_previousleagueindex(3);
  cache.UpdateCache(login);
  EXPECT_EQ(cache.ClanId(), "clan-9");
  EXPECT_EQ(cache.Tier(), 2);
  EXPECT_TRUE(cache.LeagueChanged());
  EXPECT_EQ(cache.PreviousLeagueIndex(), 3);
  cache.AcknowledgeLeagueChanged();
  EXPECT_FALSE(cache.LeagueChanged());
  RunPosted();
  EXPECT_EQ(*notified, 3);  // the acknowledgement is silent
}

TEST_F(PlayerCacheTest, NameAndCountryChangeOnlyForANewValue) {
  // The login's own notification is drained before counting starts, leaving the count to the name
  // and country calls.
  cache.UpdateCache(Login());
  RunPosted();
  auto notified = CountNotifications(cache);
  cache.UpdatePlayerName("Maverick");
  // Login sets no country, so the empty string equals the held value and must be ignored.
  cache.UpdatePlayerCountry("");
  EXPECT_EQ(cache.NameChanges(), 0);
  EXPECT_EQ(RunPosted(), 0u);
  cache.UpdatePlayerName("Goose");
  cache.UpdatePlayerCountry("us");
  EXPECT_EQ(cache.Name(), "Goose");
  EXPECT_EQ(cache.NameChanges(), 1);
  EXPECT_EQ(cache.CountryCode(), "us");
  RunPosted();
  EXPECT_EQ(*notified, 2);
}

TEST_F(PlayerCacheTest, ALowerTierKeepsTheHigherAndStillNotifies) {
  // Runs before the observer is added, so the one notification counted belongs to the lower tier.
  cache.UpdateTier(3);
  auto notified = CountNotifications(cache);
  cache.UpdateTier(1);
  EXPECT_EQ(cache.Tier(), 3);
  RunPosted();
  EXPECT_EQ(*notified, 1);
}

TEST_F(PlayerCacheTest, TheRankFollowsTheExperience) {
  cache.UpdateCache(Login(90));
  ASSERT_NE(cache.Rank(), nullptr);
  EXPECT_EQ(cache.Rank()->Id, "cadet");
  // 90 + 10 lands exactly on pilot's threshold of 100, which shows that a threshold is already
  // enough for its rank.
  cache.AddXP(10);
  EXPECT_EQ(cache.Rank()->Id, "pilot");
  EXPECT_FALSE(cache.HasEnoughRank(2));
  cache.UpdatePlayerXP(600);
  EXPECT_EQ(cache.Rank()->Id, "ace");
  EXPECT_TRUE(cache.HasEnoughRank(2));
  // A login sets the experience outright, so the rank can also fall: from 600 back to 100, ace to
  // pilot.
  cache.UpdateCache(Login(100));
  EXPECT_EQ(cache.Rank()->Id, "pilot");
  // The configuration loaded after login replaces the ladder: the rank follows it.
  const Rank* before = cache.Rank();
  config.rankData.Load({{.Id = "novice", .XpNeeded = 0}});
  EXPECT_EQ(cache.Rank()->Id, "novice");
  // The pointer aims at the cache's copy, which the Rank call just above has overwritten, so it
  // reads novice and no longer pilot.
  EXPECT_EQ(before->Id, "novice") << "the pointer read before stays valid";
  config.rankData.Load({});
  EXPECT_EQ(cache.Rank(), nullptr);
}

// Both balances start at 0 after this login, so each reported balance equals its variation. The
// soft change passes no reason and gets the generic one; the hard change keeps its own.
TEST_F(PlayerCacheTest, CurrencyChangesAreReportedWithTheBalanceAfterThem) {
  cache.UpdateCache(Login());
  cache.AddSoftCurrency(-50);
  cache.AddHardCurrency(7, "questReward");
  EXPECT_EQ(cache.SoftCurrency(), -50) << "balances are not clamped";
  ASSERT_EQ(analytics->Records().size(), 2u);
  using Parameters = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(analytics->Records()[0].name, RecordingAnalytics::CurrencyVariationEvent);
  EXPECT_EQ(analytics->Records()[0].parameters,
            (Parameters{{"player_id", "p-1"}, {"reason", "genericSoftChange"}, {"soft.variation", "-50"},
                        {"soft.balance", "-50"}}));
  EXPECT_EQ(analytics->Records()[1].parameters,
            (Parameters{{"player_id", "p-1"}, {"reason", "questReward"}, {"hard.variation", "7"},
                        {"hard.balance", "7"}}));
}

TEST_F(PlayerCacheTest, AProductIsPricedAtThePlayersTierInOneCurrency) {
  protos::AuthenticateResponse login = Login();  // tier 2
  login.set_playerhardcurrency(5);
  login.set_playersoftcurrency(1000);
  cache.UpdateCache(login);
  // A PurchaseInfo may ask for both currencies together. Exactly 5 hard and 1000 soft is enough,
  // while in the next check 6 hard fails although the soft part is covered.
  EXPECT_TRUE(cache.CanPurchase(PurchaseInfo{.Soft = 1000, .Hard = 5}));
  EXPECT_FALSE(cache.CanPurchase(PurchaseInfo{.Soft = 10, .Hard = 6}));
  // At tier 2 the price holds one increase: 4 + 1 = 5, just what the player has.
  EXPECT_TRUE(cache.CanPurchase(Product{.Price = {.Hard = 4, .IncreasePerTier = 1}}));
  // 5 + 1 = 6 hard is too much, and the soft amount of 1 offers no second way to pay.
  EXPECT_FALSE(cache.CanPurchase(Product{.Price = {.Hard = 5, .Soft = 1, .IncreasePerTier = 1}}));
  // The soft price meets its limit the same way: 990 + 10 = 1000 passes, 991 + 10 = 1001 does not.
  EXPECT_TRUE(cache.CanPurchase(Product{.Price = {.Soft = 990, .IncreasePerTier = 10}}));
  EXPECT_FALSE(cache.CanPurchase(Product{.Price = {.Soft = 991, .IncreasePerTier = 10}}));
  EXPECT_TRUE(cache.CanPurchase(Product{}));
}

TEST_F(PlayerCacheTest, AChatBanStartsSilentlyAndItsEndNotifiesOnce) {
  protos::AuthenticateResponse login = Login();
  login.set_bannedfromchatuntilunix(DateTimeExtensions::ToEpoch(start) + 60);
  cache.UpdateCache(login);
  RunPosted();
  auto notified = CountNotifications(cache);
  // The login alone leaves the flag off; this first tick turns it on, without posting anything.
  cache.ExecuteOnTick();
  EXPECT_TRUE(cache.IsPlayerBanned());
  SetNow(start + TimeSpan::FromSeconds(59));
  cache.ExecuteOnTick();
  EXPECT_TRUE(cache.IsPlayerBanned());
  EXPECT_EQ(RunPosted(), 0u);
  SetNow(start + TimeSpan::FromSeconds(60));
  cache.ExecuteOnTick();
  // A second tick at the same moment finds the flag already off, so the end is still notified
  // once.
  cache.ExecuteOnTick();
  EXPECT_FALSE(cache.IsPlayerBanned());
  RunPosted();
  EXPECT_EQ(*notified, 1);
}

TEST_F(PlayerCacheTest, ABanInThePastNeverTurnsOn) {
  protos::AuthenticateResponse login = Login();
  // One second before the fixture's start, so the tick's first condition fails, and the second
  // needs a flag that was never set.
  login.set_bannedfromchatuntilunix(DateTimeExtensions::ToEpoch(start) - 1);
  cache.UpdateCache(login);
  RunPosted();
  auto notified = CountNotifications(cache);
  cache.ExecuteOnTick();
  EXPECT_FALSE(cache.IsPlayerBanned());
  RunPosted();
  EXPECT_EQ(*notified, 0);
}

TEST_F(PlayerCacheTest, ABanTimeOutsideTheCalendarIsLoggedAndReadsAsNoBan) {
  protos::AuthenticateResponse login = Login();
  // Too large for any date. The conversion logs it under the cache's name, and the following tick
  // finds no ban to start.
  login.set_bannedfromchatuntilunix(INT64_MAX);
  cache.UpdateCache(login);
  cache.ExecuteOnTick();
  EXPECT_FALSE(cache.IsPlayerBanned());
  EXPECT_TRUE(console->Contains("[MetagamePlayerCache] Epoch seconds out of range"));
}

TEST_F(PlayerCacheTest, AnOnboardingStepIsRecordedOnceAndSilently) {
  auto notified = CountNotifications(cache);
  EXPECT_FALSE(cache.HasCompletedOnboardingStep("ChangeNameStep"));
  EXPECT_TRUE(cache.AddOnboardingStepCompleted("ChangeNameStep"));
  EXPECT_TRUE(cache.OnboardingDirty());
  // Plays the part of a finished send. The repeated step after it must return false and leave the
  // flag down, or it would be sent again.
  cache.SetOnboardingDirty(false);
  EXPECT_FALSE(cache.AddOnboardingStepCompleted("ChangeNameStep"));
  EXPECT_FALSE(cache.OnboardingDirty());
  EXPECT_EQ(cache.Onboarding().size(), 1u);
  EXPECT_EQ(RunPosted(), 0u);
  EXPECT_EQ(*notified, 0);
}

// A login replaces the record, but steps not yet sent stay (and stay due);
// once sent, the backend's record is taken as it is.
TEST_F(PlayerCacheTest, ALoginKeepsTheUnsentStepsAndOnlyThose) {
  protos::AuthenticateResponse login;
  (*login.mutable_playeronboarding())["IntroductionStep"] = 1;
  cache.UpdateCache(login);
  ASSERT_TRUE(cache.AddOnboardingStepCompleted("HighlightLootboxStep"));

  // The same payload again, still without the lootbox step. The flag is up, so the local step is
  // merged into it and stays due.
  cache.UpdateCache(login);
  EXPECT_EQ(cache.Onboarding(), (std::map<std::string, std::int32_t>{{"HighlightLootboxStep", 1}, {"IntroductionStep", 1}}));
  EXPECT_TRUE(cache.OnboardingDirty());

  // With the flag down nothing is carried over: both earlier steps go, and only the payload's
  // ChangeNameStep remains.
  cache.SetOnboardingDirty(false);
  protos::AuthenticateResponse other;
  (*other.mutable_playeronboarding())["ChangeNameStep"] = 1;
  cache.UpdateCache(other);
  EXPECT_EQ(cache.Onboarding(), (std::map<std::string, std::int32_t>{{"ChangeNameStep", 1}}));
  EXPECT_FALSE(cache.OnboardingDirty());
}

TEST_F(PlayerCacheTest, ALeagueAnswerWithoutAResultChangesNothing) {
  auto notified = CountNotifications(cache);
  // An answer without a result returns before any field is touched, so nothing is posted. The
  // single notification counted at the end belongs to the second answer.
  cache.UpdateLeagueInfo(protos::GetLeagueInfoResponse());
  EXPECT_EQ(RunPosted(), 0u);
  protos::GetLeagueInfoResponse answer;
  answer.mutable_result()->set_currentleagueindex(4);
  answer.mutable_result()->set_previousleagueindex(3);
  cache.UpdateLeagueInfo(answer);
  EXPECT_EQ(cache.LeagueIndex(), 4);
  EXPECT_TRUE(cache.LeagueChanged());
  RunPosted();
  EXPECT_EQ(*notified, 1);
}

}  // namespace
}  // namespace cv
