// The clan wars requestor on the test backend: nothing without a clan, one
// information request at a time, the tick's refreshes (stale cache, due
// event, ended war, stale history), a failed fetch asked again on the next
// tick, and the claim that books every awarded lootbox.
#include <gtest/gtest.h>

#include "base.pb.h"
#include "clan.pb.h"
#include "clan_war_info.pb.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_clan_wars_cache.h"
#include "metagame/requestors/metagame_clan_wars_requestor.h"
#include "metagame/testing/economy_requestor_fixture.h"

namespace cv {
namespace {

using testing::BackendReply;

constexpr const char* kInfo = "metagame.clanWarsHandler.getInfo";
constexpr const char* kHistory = "metagame.clanWarsHandler.getHistory";
constexpr const char* kClanWarsClaim = "metagame.clanWarsHandler.claimRewards";
constexpr const char* kFinish = "metagame.clanWarsHandler.finishClanWar";
constexpr std::int64_t kNow = 1798286400;  // the fixture's clock, epoch seconds

// The clan cache decides whether the requestor may send, and the war cache holds the state the
// tick acts on. Tests fill the first directly and the second through backend answers.
class ClanWarsRequestorTest : public testing::EconomyRequestorFixture {
 protected:
  void SetUp() override {
    EconomyRequestorFixture::SetUp();
    // War information goes stale after 60 seconds, so in the tests below 31 seconds is still fresh
    // and 62 is not.
    config.clanWarsData.MutableConfig().CacheTimeInSeconds = 60;
    // No tick system is given; the tests run each tick by hand through Tick().
    requestor = std::make_unique<MetagameClanWarsRequestor>(SharedClient(), nullptr, wars, clan, applier);
  }
  void JoinClan() {
    protos::Clan message;
    message.set_hasclan(true);
    message.set_id("c1");
    clan->UpdateCache(&message);
  }
  // Both offsets count from the fixed kNow, not from the moved clock, so a test that has advanced
  // the clock must add that time itself.
  static std::string War(const std::string& status, std::int64_t endIn, std::int64_t nextEventIn) {
    protos::ClanWarInfo info;
    info.set_status(status);
    info.set_enddate(kNow + endIn);
    info.set_nexteventdate(kNow + nextEventIn);
    return info.SerializeAsString();
  }
  void Tick() {
    requestor->ExecuteOnTick();
    Settle();
  }
  // Counts from the start of the test, so the expected numbers below are running totals.
  std::size_t Sent(const char* route) const { return ArrivedOn(route).size(); }

  std::shared_ptr<MetagameClanCache> clan = std::make_shared<MetagameClanCache>();
  std::shared_ptr<MetagameClanWarsCache> wars = std::make_shared<MetagameClanWarsCache>(config);
  std::unique_ptr<MetagameClanWarsRequestor> requestor;
};

TEST_F(ClanWarsRequestorTest, WithoutAClanNothingIsSentAndNoCallbackRuns) {
  // One flag serves successes and failures alike, so a callback of either kind is noticed.
  bool called = false;
  // The new war cache is stale, so this tick does try to fetch; the clan guard inside the calls is
  // what stops it.
  Tick();
  requestor->GetInfo([&] { called = true; }, MarkFailure(called));
  requestor->GetHistory([&] { called = true; }, MarkFailure(called));
  requestor->ClaimRewards([&](const protos::ClanWarRewards&) { called = true; }, MarkFailure(called));
  Settle();
  EXPECT_TRUE(server->Arrived().empty());
  EXPECT_FALSE(called);
}

TEST_F(ClanWarsRequestorTest, TwoInformationRequestsInARowSendOne) {
  JoinClan();
  server->On(kInfo, BackendReply::Answer(War("waiting", 7200, 3600)));
  int first = 0;
  bool second = false;
  requestor->GetInfo([&] { ++first; }, RecordFailure());
  // Nothing is pumped between the two calls, so the first is still unanswered. The flag is also
  // set on failure: the second call must end in silence, not in an error.
  requestor->GetInfo([&] { second = true; }, MarkFailure(second));
  ASSERT_TRUE(Pump([&] { return first == 1; }));
  Settle();
  EXPECT_EQ(Sent(kInfo), 1u);
  EXPECT_FALSE(second);
  EXPECT_EQ(wars->Status(), ClanWarStatus::Waiting);
}

TEST_F(ClanWarsRequestorTest, TheTickRefreshesStaleOrDueWarsAndEndsOverdueOnesLocally) {
  JoinClan();
  // An empty body is a valid empty message, so it counts as a successful history and clears the
  // stale mark.
  server->On(kHistory, BackendReply::Answer(""));
  // The next event falls on the current time, yet it causes no fetch because the war is ongoing.
  server->On(kInfo, BackendReply::Answer(War("ongoing", 30, 0)));
  Tick();  // stale at first: information, and the history
  ASSERT_TRUE(WaitForRequest(kInfo));
  ASSERT_TRUE(WaitForRequest(kHistory));
  Settle();
  EXPECT_EQ(wars->Status(), ClanWarStatus::Ongoing);
  EXPECT_FALSE(wars->IsHistoryInvalidated());
  EXPECT_EQ(LastRequest<protos::GetClanWarsHistoryArgs>(kHistory).clanid(), "c1");

  Tick();
  EXPECT_EQ(Sent(kInfo), 1u) << "fresh and still running";
  // One second past the end at 30, but well within the 60 seconds of cache time, so only the local
  // change to Processing applies.
  clock.Set(now.AddSeconds(31));
  Tick();
  EXPECT_EQ(wars->Status(), ClanWarStatus::Processing) << "ended: no request";
  EXPECT_EQ(Sent(kInfo), 1u);

  // A waiting war whose next event has come asks again.
  clock.Set(now.AddSeconds(62));
  // By now the cache is older than 60 seconds, which triggers this fetch. The answer places the
  // next event at second 72, so the tick after it finds nothing due.
  server->On(kInfo, BackendReply::Answer(War("waiting", 7200, 62 + 10)));
  Tick();
  ASSERT_TRUE(WaitForRequest(kInfo, 2));
  Settle();
  Tick();
  EXPECT_EQ(Sent(kInfo), 2u);
  // Second 73 is past the event at 72, while the information is only 11 seconds old. The due event
  // alone must cause the third request.
  clock.Set(now.AddSeconds(62 + 11));
  Tick();
  ASSERT_TRUE(WaitForRequest(kInfo, 3));
  EXPECT_EQ(Sent(kHistory), 1u);
}

TEST_F(ClanWarsRequestorTest, AfterFinishingAWarTheNextTickFetchesInformationAndHistory) {
  JoinClan();
  server->On(kHistory, BackendReply::Answer(""));
  server->On(kInfo, BackendReply::Answer(War("ongoing", 3600, 0)));
  Tick();
  ASSERT_TRUE(WaitForRequest(kHistory));
  Settle();

  server->On(kFinish, BackendReply::Answer(""));
  bool done = false;
  requestor->FinishClanWar([&] { done = true; }, {});
  ASSERT_TRUE(Pump([&] { return done; }));
  EXPECT_EQ(LastRequest<protos::GetClanWarsHistoryArgs>(kFinish).clanid(), "c1");
  Tick();
  // The clock has not moved and the war has an hour left, so only the marks left by finishing can
  // cause these second requests.
  ASSERT_TRUE(WaitForRequest(kInfo, 2));
  ASSERT_TRUE(WaitForRequest(kHistory, 2));
}

TEST_F(ClanWarsRequestorTest, AFailedOrPastDueFetchIsAskedAgainOnTheNextTick) {
  JoinClan();
  server->On(kInfo, BackendReply::Error("CV-500", "down"));
  server->On(kHistory, BackendReply::Error("CV-500", "down"));
  // A guard left set after a failure would stop the second round, and the wait for request n would
  // fail.
  for (std::size_t n = 1; n <= 3; ++n) {
    Tick();
    ASSERT_TRUE(WaitForRequest(kInfo, n));
    ASSERT_TRUE(WaitForRequest(kHistory, n));
    Settle();
  }
  EXPECT_TRUE(wars->IsHistoryInvalidated());

  // An answer whose next event is past already is due again at once.
  server->On(kInfo, BackendReply::Answer(War("waiting", 7200, -5)));
  // The history succeeds in this round, so its total stays at 4 from here on.
  server->On(kHistory, BackendReply::Answer(""));
  Tick();
  ASSERT_TRUE(WaitForRequest(kInfo, 4));
  ASSERT_TRUE(WaitForRequest(kHistory, 4));
  Settle();
  EXPECT_FALSE(wars->IsHistoryInvalidated());
  // The information was just fetched, but its event lies 5 seconds back, so the tick asks a fifth
  // time.
  Tick();
  ASSERT_TRUE(WaitForRequest(kInfo, 5));
  Settle();

  // Only an event in the future ends the repetition: this answer is the sixth, and the tick after
  // it sends nothing.
  server->On(kInfo, BackendReply::Answer(War("waiting", 7200, 3600)));
  Tick();
  ASSERT_TRUE(WaitForRequest(kInfo, 6));
  Settle();
  Tick();
  EXPECT_EQ(Sent(kInfo), 6u) << "fresh and not due: nothing more";
  EXPECT_EQ(Sent(kHistory), 4u);
}

TEST_F(ClanWarsRequestorTest, AClaimBooksEveryAwardedLootbox) {
  JoinClan();
  protos::ClanWarRewards answer;
  // The two boxes hold 100 soft, and 20 soft with 3 hard. Booking only one of them could not give
  // the 120 and 3 expected below.
  protos::ClanWarLootbox* first = answer.add_lootboxes();
  first->set_quality("rare");
  first->mutable_rewards()->set_soft(100);
  protos::ClanWarLootbox* second = answer.add_lootboxes();
  second->mutable_rewards()->set_soft(20);
  second->mutable_rewards()->set_hard(3);
  server->On(kClanWarsClaim, BackendReply::Answer(answer.SerializeAsString()));
  SetBalance(0, 0);
  // Starts below zero so that even an answer without boxes would end the wait.
  int boxes = -1;
  requestor->ClaimRewards([&](const protos::ClanWarRewards& r) { boxes = r.lootboxes_size(); }, RecordFailure());
  ASSERT_TRUE(Pump([&] { return boxes >= 0; }));
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(player->SoftCurrency(), 120);
  EXPECT_EQ(player->HardCurrency(), 3);
  EXPECT_EQ(LastRequest<protos::GetClanWarsHistoryArgs>(kClanWarsClaim).clanid(), "c1");

  // Takes the place of the earlier answer for this route, so the second claim fails.
  server->On(kClanWarsClaim, BackendReply::Error("CV-500", "down"));
  requestor->ClaimRewards({}, RecordFailure());
  ASSERT_TRUE(Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(player->SoftCurrency(), 120) << "a failed claim books nothing";
}

}  // namespace
}  // namespace cv
