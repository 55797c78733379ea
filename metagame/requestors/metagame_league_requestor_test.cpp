// The leaderboard and league requestors on the test backend: one fetch per
// board at a time, the pause after failures, the league period and its
// linear back-off, promotion rewards.
#include <gtest/gtest.h>

#include "app/data/flag_collection.h"
#include "app/model/leagues_data.h"
#include "get_league_info.pb.h"
#include "leaderboard.pb.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/requestors/metagame_leaderboard_requestor.h"
#include "metagame/requestors/metagame_league_requestor.h"
#include "metagame/testing/economy_requestor_fixture.h"

namespace cv {
namespace {

using testing::BackendReply;

// The tests script and count requests by these route strings, so they have to equal the ones
// BackendRoutes gives the requestors.
constexpr const char* kGlobal = "metagame.leaderboardHandler.getGlobalPlayerLeaderboard";
constexpr const char* kRegional = "metagame.leaderboardHandler.getRegionalPlayerLeaderboard";
constexpr const char* kLeague = "metagame.leaderboardHandler.getLeagueLeaderboard";
constexpr const char* kLeagueInfo = "metagame.leaguesHandler.getLeagueInfo";

// A serialized leaderboard to use as the body of a reply; the score tells one answer from another.
std::string Board(std::int64_t score) {
  protos::PlayerLeaderboard board;
  board.mutable_player()->set_score(score);
  board.mutable_player()->set_name("me");
  return board.SerializeAsString();
}

// Shared by both suites, because a league result has to mark a board stale in the same
// leaderboards cache that the leaderboard requestor fills.
class LeaderboardTestBase : public testing::EconomyRequestorFixture {
 protected:
  // Declared before the cache, whose initialiser takes it; members are initialised in declaration
  // order.
  FlagCollection flags;
  std::shared_ptr<MetagameLeaderboardsCache> leaderboards = std::make_shared<MetagameLeaderboardsCache>(config, flags);
};

class LeaderboardRequestorTest : public LeaderboardTestBase {
 protected:
  void SetUp() override {
    LeaderboardTestBase::SetUp();
    // No tick system is passed, so a tick happens only where a test calls ExecuteOnTick.
    requestor = std::make_unique<MetagameLeaderboardRequestor>(SharedClient(), leaderboards, nullptr);
  }
  std::unique_ptr<MetagameLeaderboardRequestor> requestor;
};

TEST_F(LeaderboardRequestorTest, ASecondFetchWhileOneRunsSendsNothingAndCallsNobody) {
  // The held reply keeps the first fetch in flight, so the board is still locked when the second
  // call comes.
  server->On(kGlobal, BackendReply::Hold());
  std::optional<protos::PlayerLeaderboard> fetched;
  requestor->GetGlobalPlayerLeaderboard([&](protos::PlayerLeaderboard b) { fetched = b; }, RecordFailure());
  bool called = false;
  requestor->GetGlobalPlayerLeaderboard([&](protos::PlayerLeaderboard) { called = true; }, MarkFailure(called));
  ASSERT_TRUE(WaitForRequest(kGlobal));
  // Settling before the count gives a wrongly sent second request the chance to show up.
  Settle();
  EXPECT_EQ(ArrivedOn(kGlobal).size(), 1u);
  ASSERT_TRUE(server->Release(ArrivedOn(kGlobal)[0].id, BackendReply::Answer(Board(42))));
  ASSERT_TRUE(Pump([&] { return fetched.has_value(); }));
  // Checked after the first fetch has finished: the second caller is dropped for good, not queued
  // for the answer.
  EXPECT_FALSE(called);
  EXPECT_EQ(fetched->player().score(), 42);
  EXPECT_NE(leaderboards->GetLeaderboard(LeaderboardType::Global), nullptr);
}

TEST_F(LeaderboardRequestorTest, EachFailureInARowPausesTheBoardTwoSecondsLonger) {
  // One successful fetch fills the regional board, so that invalidating it leaves a stale board
  // for the ticks to pick up.
  server->On(kRegional, BackendReply::Answer(Board(1)));
  requestor->GetRegionalPlayerLeaderboard({}, {});
  ASSERT_TRUE(Pump([&] { return leaderboards->GetLeaderboard(LeaderboardType::Regional) != nullptr; }));
  leaderboards->InvalidateLeaderboard(LeaderboardType::Regional);
  ASSERT_TRUE(leaderboards->IsCacheInvalidated(LeaderboardType::Regional));

  server->On(kRegional, BackendReply::Error("CV-500", "down"));
  DateTime at = now;
  // Measured from the start, the failing requests go out at 0, 2 and 6 seconds and their pauses
  // end at 2, 6 and 12. Each round ticks half a second before the end, at 1.5, 5.5 and 11.5, and
  // expects silence.
  for (int failure = 1; failure <= 3; ++failure) {
    requestor->ExecuteOnTick();
    ASSERT_TRUE(WaitForRequest(kRegional, 1 + failure));
    Settle();
    at = at.AddSeconds(2.0 * failure);
    clock.Set(at.AddSeconds(-0.5));
    requestor->ExecuteOnTick();
    Settle();
    // The leading 1 is the fetch that filled the cache; each failed round adds one request.
    EXPECT_EQ(ArrivedOn(kRegional).size(), 1u + failure) << "paused after failure " << failure;
    // Exactly the release time is enough, since Fetch compares with >=; the next round's tick
    // therefore sends.
    clock.Set(at);
  }
  // The third pause ran its 6 s: the board is asked for again.
  server->On(kRegional, BackendReply::Answer(Board(2)));
  requestor->ExecuteOnTick();
  // One filling fetch, three failures and this one make five.
  ASSERT_TRUE(WaitForRequest(kRegional, 5));
  EXPECT_TRUE(ArrivedOn(kGlobal).empty()) << "only stale boards are fetched";
  EXPECT_TRUE(ArrivedOn(kLeague).empty());
}

class LeagueRequestorTest : public LeaderboardTestBase {
 protected:
  void SetUp() override {
    LeaderboardTestBase::SetUp();
    // Room for a single box, so a second one has to be turned away.
    lootboxData.MutableConfig().InventoryLimit = 1;
    LeagueConfig leagues;
    // The period began 100 s ago and lasts 3600 s, so its last second is 3600 - 100 - 1 = 3499 s
    // from now.
    leagues.Schedule = {now.ToUnixTimeSeconds() - 100, 3600};
    config.leaguesData.Load(leagues);
    periodEnd = now.AddSeconds(3499);
    // Built after the clock and schedule are in place, because the constructor takes the current
    // time as the last league update.
    requestor = std::make_unique<MetagameLeagueRequestor>(SharedClient(), player, leaderboards, lootboxes, config,
                                                          nullptr);
  }
  // The clock moves first, since the requestor reads the time during the tick; settling lets the
  // reply be handled before the test looks.
  void TickAt(DateTime instant) {
    clock.Set(instant);
    requestor->ExecuteOnTick();
    Settle();
  }
  // A reply that has a result, which is what resets the back-off and moves the requestor on to the
  // next period.
  static std::string Result(std::int32_t league) {
    protos::GetLeagueInfoResponse response;
    response.mutable_result()->set_currentleagueindex(league);
    return response.SerializeAsString();
  }
  DateTime periodEnd;
  std::unique_ptr<MetagameLeagueRequestor> requestor;
};

TEST_F(LeagueRequestorTest, NothingIsAskedBeforeThePeriodHoldingTheStartHasEnded) {
  server->On(kLeagueInfo, BackendReply::Answer(Result(4)));
  TickAt(now);
  // The period's last second still belongs to it: the end has to be strictly before now.
  TickAt(periodEnd);
  EXPECT_TRUE(ArrivedOn(kLeagueInfo).empty());
  TickAt(periodEnd.AddSeconds(1));
  ASSERT_TRUE(Pump([&] { return player->LeagueIndex() == 4; }));
  EXPECT_EQ(ArrivedOn(kLeagueInfo).size(), 1u);
  // The update date is the clock's time when the answer was handled, one second into the new
  // period.
  EXPECT_EQ(requestor->LastLeagueUpdatedAt(), periodEnd.AddSeconds(1));
  // The result moved the requestor into the next period.
  TickAt(periodEnd.AddSeconds(60));
  EXPECT_EQ(ArrivedOn(kLeagueInfo).size(), 1u);
}

TEST_F(LeagueRequestorTest, AnAnswerWithoutAResultWaitsOneSecondLongerEachTime) {
  server->On(kLeagueInfo, BackendReply::Answer(""));
  // The first second after the period, when the tick may ask for the first time.
  DateTime at = periodEnd.AddSeconds(1);
  TickAt(at);
  ASSERT_EQ(ArrivedOn(kLeagueInfo).size(), 1u);
  EXPECT_EQ(requestor->Backoff().TotalSeconds(), 1.0);
  // Without a result the update date stays in the ended period, so later ticks go on asking.
  EXPECT_EQ(requestor->LastLeagueUpdatedAt(), now);
  // Exactly one second after the first request is still too early, as the pause has to be
  // exceeded; half a second later the second request goes out.
  TickAt(at.AddSeconds(1));
  EXPECT_EQ(ArrivedOn(kLeagueInfo).size(), 1u);
  at = at.AddSeconds(1.5);
  TickAt(at);
  ASSERT_EQ(ArrivedOn(kLeagueInfo).size(), 2u);
  EXPECT_EQ(requestor->Backoff().TotalSeconds(), 2.0);
  // The pause is now two seconds and counts from the second request, so 2 s stays silent and 2.5 s
  // sends the third.
  TickAt(at.AddSeconds(2));
  EXPECT_EQ(ArrivedOn(kLeagueInfo).size(), 2u);
  TickAt(at.AddSeconds(2.5));
  EXPECT_EQ(ArrivedOn(kLeagueInfo).size(), 3u);
}

TEST_F(LeagueRequestorTest, CallersWaitingOnTheTicksRequestHearItsOutcome) {
  server->On(kLeagueInfo, BackendReply::Hold());
  // Past the period's end, so the tick sends the request that the two calls below then wait on.
  clock.Set(periodEnd.AddSeconds(1));
  requestor->ExecuteOnTick();
  ASSERT_TRUE(WaitForRequest(kLeagueInfo));
  std::vector<std::string> heard;
  requestor->GetLeagueInfo([&] { heard.push_back("success"); }, RecordFailure());
  requestor->GetLeagueInfo([&] { heard.push_back("success"); }, RecordFailure());
  Settle();
  EXPECT_EQ(ArrivedOn(kLeagueInfo).size(), 1u);
  ASSERT_TRUE(server->Release(ArrivedOn(kLeagueInfo)[0].id, BackendReply::Error("CV-LGE-1", "later")));
  // One error reply reaches both queued failure callbacks, though neither call sent a request of
  // its own.
  ASSERT_TRUE(Pump([&] { return failures.size() == 2; }));
  EXPECT_EQ(failures, (std::vector<std::string>{"CV-LGE-1", "CV-LGE-1"}));
  EXPECT_TRUE(heard.empty());
  // The pause grows by one step for the failed request, however many callers waited on it.
  EXPECT_EQ(requestor->Backoff().TotalSeconds(), 1.0);
}

TEST_F(LeagueRequestorTest, AResultMarksTheLeagueBoardStaleAndBooksOnlyTheSoftOfItsPromotion) {
  // The league board is fetched first so that it is fresh; otherwise the stale mark checked below
  // could not be credited to the league answer.
  server->On(kLeague, BackendReply::Answer(Board(5)));
  bool fetched = false;
  MetagameLeaderboardRequestor boards(SharedClient(), leaderboards, nullptr);
  boards.GetLeagueLeaderboard([&](protos::PlayerLeaderboard) { fetched = true; }, {});
  ASSERT_TRUE(Pump([&] { return fetched; }));
  ASSERT_FALSE(leaderboards->IsCacheInvalidated(LeaderboardType::League));

  protos::GetLeagueInfoResponse response;
  response.mutable_result()->set_currentleagueindex(2);
  auto* promotion = response.mutable_result()->mutable_rewards();
  // All three kinds of reward are present, so the checks can tell the one booked locally from the
  // two left to the backend.
  promotion->mutable_rewards()->set_soft(300);
  promotion->mutable_rewards()->set_hard(15);
  (*promotion->mutable_rewards()->mutable_consumables())["flare"] = 3;
  server->On(kLeagueInfo, BackendReply::Answer(response.SerializeAsString()));
  bool answered = false;
  // Called within the running period and without a tick: direct requests depend on neither the
  // schedule nor the back-off.
  requestor->GetLeagueInfo([&] { answered = true; }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return answered; }));
  EXPECT_TRUE(leaderboards->IsCacheInvalidated(LeaderboardType::League));
  EXPECT_EQ(player->LeagueIndex(), 2);
  EXPECT_EQ(player->SoftCurrency(), 300);
  EXPECT_EQ(player->HardCurrency(), 0) << "the backend books the hard currency";
  EXPECT_EQ(consumables->GetAmount("flare"), 0) << "and the consumables";
  EXPECT_EQ(requestor->Backoff().TotalSeconds(), 0.0) << "a direct call leaves the tick's back-off alone";
}

TEST_F(LeagueRequestorTest, ASoftZeroPromotionAddsOnlyItsLootboxAndNothingWhenTheInventoryIsFull) {
  protos::LeaguePromotionRewards promotion;
  // The rewards message is present but holds no soft currency, which exercises the
  // greater-than-zero check rather than a missing message.
  promotion.mutable_rewards()->set_soft(0);
  promotion.mutable_lootbox()->set_lootboxid("league-1");
  promotion.mutable_lootbox()->set_quality("Gold");
  promotion.set_shouldreceivelootbox(true);
  requestor->ApplyLeaguePromotionRewards(promotion);
  ASSERT_EQ(lootboxes->lootboxes().size(), 1u);
  EXPECT_EQ(lootboxes->lootboxes()[0].Id, "league-1");
  EXPECT_EQ(player->SoftCurrency(), 0);
  EXPECT_EQ(player->HardCurrency(), 0);

  // A new id, so that the full inventory and not a repeated box is the reason for the refusal.
  promotion.mutable_lootbox()->set_lootboxid("league-2");
  requestor->ApplyLeaguePromotionRewards(promotion);
  EXPECT_EQ(lootboxes->lootboxes().size(), 1u) << "the inventory holds one";
  EXPECT_EQ(player->SoftCurrency(), 0);
}

TEST_F(LeagueRequestorTest, NothingIsAskedWhileTheLeaguesAreNotLoaded) {
  LeaguesData unloaded;
  // Set on the base class's member, which is the one the requestor reads through its
  // RemoteConfigCollection reference. Only a pointer is passed, so the local object has to live
  // through the tick.
  config.RemoteConfigCollection::leaguesData.Set(&unloaded);
  server->On(kLeagueInfo, BackendReply::Answer(Result(1)));
  // Three days past the end, so the period cannot be what keeps the tick silent.
  TickAt(periodEnd.AddDays(3));
  EXPECT_TRUE(ArrivedOn(kLeagueInfo).empty());
}

}  // namespace
}  // namespace cv
