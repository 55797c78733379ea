// The quests requestor on the test backend: when the tick loads and the
// growing pause after failed loads, the progress push held once across
// loads and pauses, and the claims of quests and of the quest chest.
#include <gtest/gtest.h>

#include "app/testing/logged_console.h"
#include "authenticate.pb.h"
#include "metagame/cache/metagame_quests_cache.h"
#include "metagame/requestors/metagame_quests_requestor.h"
#include "metagame/testing/economy_requestor_fixture.h"
#include "quest.pb.h"

namespace cv {
namespace {

using testing::BackendReply;

// Written out here instead of taken from BackendRoutes, so a route renamed there makes the tests
// wait for requests that never arrive.
constexpr const char* kQuestsGet = "metagame.questsHandler.getQuests";
constexpr const char* kQuestClaim = "metagame.questsHandler.claimQuest";
constexpr const char* kChest = "metagame.questsHandler.claimQuestChest";
constexpr const char* kProgress = "client.questsHandler.questsProgress";

class QuestsRequestorTest : public testing::EconomyRequestorFixture {
 protected:
  void SetUp() override {
    EconomyRequestorFixture::SetUp();
    // The only chest in the cycle opens at 30 points.
    chests.MutableConfig().Cycle = {"common"};
    chests.MutableConfig().PointsToOpen.Add("common", 30);
    config.questChestData.Set(&chests);
    protos::AuthenticateResponse account;
    account.set_playerid("me");
    player->UpdateCache(account);
    // The requestor gets no tick system, so it ticks only where a test calls ExecuteOnTick.
    requestor = std::make_unique<MetagameQuestsRequestor>(SharedClient(), quests, player, applier, config, nullptr);
  }

  // One active quest "q1" at score/target, rewarding 40 soft, expiring in an hour.
  static protos::GetQuestsResponse QuestSet(std::int32_t score, std::int32_t target, std::int32_t points = 0) {
    protos::GetQuestsResponse response;
    protos::Quest* quest = response.add_activequests();
    quest->set_questid("q1");
    quest->set_score(score);
    quest->set_targetscore(target);
    quest->set_difficulty("easy");
    quest->set_expiresat(1798286400 + 3600);  // 2026-12-26 12:00 UTC + 1 h
    quest->mutable_questrewards()->mutable_rewards()->set_soft(40);
    response.mutable_playerquestchest()->set_questpoints(points);
    return response;
  }
  static protos::PlayerQuestsProgressPushResponse Progress(std::int32_t score) {
    protos::PlayerQuestsProgressPushResponse push;
    protos::Quest* quest = push.add_updatedquests();
    quest->set_questid("q1");
    quest->set_score(score);
    return push;
  }
  // The tick's load, answered by `reply`; waits for the n-th request.
  void LoadOnTick(BackendReply reply, std::size_t n) {
    // n counts all requests on the route since the test began, not those of this call. The reply
    // is set before the tick so the request finds it.
    server->On(kQuestsGet, reply);
    requestor->ExecuteOnTick();
    ASSERT_TRUE(WaitForRequest(kQuestsGet, n));
    Settle();
  }
  std::size_t Loads() const { return ArrivedOn(kQuestsGet).size(); }

  // Destroyed in reverse order, so the requestor goes before the cache and chest data it reads.
  QuestChestData chests;
  std::shared_ptr<MetagameQuestsCache> quests = std::make_shared<MetagameQuestsCache>(config);
  std::unique_ptr<MetagameQuestsRequestor> requestor;
};

// The failures fall at 0, 2 and 6 s and block until 2, 6 and 12 s. Each round first ticks half a
// second early, at 1.5, 5.5 and 11.5 s, then moves the clock onto the end of the block, which no
// longer blocks.
TEST_F(QuestsRequestorTest, FailedLoadsBlockTwoFourThenSixSecondsAndASuccessResetsThePause) {
  const BackendReply refusal = BackendReply::Error("CV-500", "down");
  double at = 0;
  for (int failure = 1; failure <= 3; ++failure) {
    SCOPED_TRACE(failure);
    LoadOnTick(refusal, failure);
    EXPECT_EQ(requestor->RetryGet(), failure);
    clock.Set(now.AddSeconds(at + 2.0 * failure - 0.5));
    requestor->ExecuteOnTick();
    Settle();
    EXPECT_EQ(Loads(), static_cast<std::size_t>(failure)) << "still blocked";
    at += 2.0 * failure;
    clock.Set(now.AddSeconds(at));
  }
  // Sent at 12 s, exactly when the third block ends.
  LoadOnTick(BackendReply::Answer(QuestSet(0, 5).SerializeAsString()), 4);
  EXPECT_EQ(requestor->RetryGet(), 0);
  EXPECT_TRUE(quests->HasQuestList());

  // The next failure pauses 2 s again.
  quests->UpdateCache(QuestSet(0, 5));  // nothing due: load by hand
  server->On(kQuestsGet, refusal);
  requestor->Get({}, {});
  ASSERT_TRUE(WaitForRequest(kQuestsGet, 5));
  Settle();
  // Had the success not reset the count, this fourth failure would block for 8 s, until 20 s, not
  // until 14 s.
  EXPECT_EQ(requestor->BlockedUntil(), now.AddSeconds(at + 2));
}

// The refresh is overdue on every early tick here, so only blockedUntil_ keeps the load count
// down.
TEST_F(QuestsRequestorTest, ASetDueForARefreshAlreadyIsAskedForAgainAfterAPauseNotOnEveryTick) {
  protos::GetQuestsResponse expired = QuestSet(0, 5);
  expired.mutable_activequests(0)->set_expiresat(1798286400 - 60);
  LoadOnTick(BackendReply::Answer(expired.SerializeAsString()), 1);
  ASSERT_TRUE(quests->HasQuestList());
  for (int i = 0; i < 3; ++i) requestor->ExecuteOnTick();
  Settle();
  EXPECT_EQ(Loads(), 1u) << "not on every tick";

  clock.Set(now.AddSeconds(2.1));  // past the first pause (1 to 2 s)
  LoadOnTick(BackendReply::Answer(QuestSet(0, 5).SerializeAsString()), 2);
  requestor->ExecuteOnTick();
  Settle();
  EXPECT_EQ(Loads(), 2u) << "a set due in an hour waits for its time";
}

// Takes the two conditions of OnTick apart: first neither holds, then the refresh time alone, and
// last a player id without a list.
TEST_F(QuestsRequestorTest, OnlyALoggedInPlayerLoadsAtOnceOtherwiseTheRefreshTimeDecides) {
  protos::AuthenticateResponse nobody;
  // Overwrites the id set in SetUp with an empty one.
  player->UpdateCache(nobody);
  ASSERT_TRUE(player->PlayerId().empty());
  requestor->ExecuteOnTick();
  Settle();
  EXPECT_EQ(Loads(), 0u) << "no player and no list yet";

  quests->UpdateCache(QuestSet(0, 5));  // refreshes in an hour
  requestor->ExecuteOnTick();
  Settle();
  EXPECT_EQ(Loads(), 0u);
  // One second past the refresh time; the load then goes out although no player is logged in.
  clock.Set(now.AddSeconds(3601));
  LoadOnTick(BackendReply::Answer(QuestSet(0, 5).SerializeAsString()), 1);

  // The empty cache has neither a list nor a refresh time, so only the player id can trigger this
  // load.
  auto fresh = std::make_shared<MetagameQuestsCache>(config);
  MetagameQuestsRequestor loggedIn(SharedClient(), fresh, player, applier, config, nullptr);
  protos::AuthenticateResponse account;
  account.set_playerid("me");
  player->UpdateCache(account);
  // An unanswered request keeps lockGet_ set, which is what the second tick has to run into.
  server->On(kQuestsGet, BackendReply::Hold());
  loggedIn.ExecuteOnTick();
  ASSERT_TRUE(WaitForRequest(kQuestsGet, 2)) << "a logged-in player without a list loads at once";
  loggedIn.ExecuteOnTick();
  Settle();
  EXPECT_EQ(Loads(), 2u) << "one load outstanding at a time";
}

TEST_F(QuestsRequestorTest, TheProgressPushIsHeldOnceAcrossLoadsAndPauses) {
  const std::string set = QuestSet(0, 9).SerializeAsString();
  LoadOnTick(BackendReply::Answer(set), 1);
  quests->UpdateCache(QuestSet(0, 9));
  // The second load has to go through Get, because the held set is not due and a tick would not
  // ask for it.
  requestor->Get({}, {});
  ASSERT_TRUE(WaitForRequest(kQuestsGet, 2));
  Settle();
  ASSERT_TRUE(requestor->HoldsProgressPush());

  // Runs what the loads left queued, so the observer counts the push alone.
  mainThread.RunPending();
  int notifications = 0;
  quests->AddCacheObserverCallback({this, "quests"}, [&](const auto&) { ++notifications; }, true);
  server->Push(kProgress, Progress(3).SerializeAsString());
  ASSERT_TRUE(Pump([&] { return quests->GetById("q1")->Score == 3; }));
  Settle();
  mainThread.RunPending();
  EXPECT_EQ(notifications, 1) << "after two loads one push reaches the cache once";

  requestor->OnApplicationPause(true);
  EXPECT_FALSE(requestor->HoldsProgressPush());
  server->Push(kProgress, Progress(5).SerializeAsString());
  Settle();
  EXPECT_EQ(quests->GetById("q1")->Score, 3) << "not received while paused";

  // Resuming subscribes again without another load, since the pause left pushWanted_ set.
  requestor->OnApplicationPause(false);
  EXPECT_TRUE(requestor->HoldsProgressPush());
  server->Push(kProgress, Progress(6).SerializeAsString());
  ASSERT_TRUE(Pump([&] { return quests->GetById("q1")->Score == 6; }));
}

// Collects every refusal in one failure list: two local ones, the backend's error and a final
// local one.
TEST_F(QuestsRequestorTest, AQuestIsClaimableOnlyWhenCompleteAndUnclaimed) {
  LoggedConsole console;
  quests->UpdateCache(QuestSet(4, 5));
  std::vector<MetagameMetadata> metadata;
  auto record = [&](const std::string& code, const MetagameMetadata& m) {
    failures.push_back(code);
    metadata.push_back(m);
  };
  // Local refusals call failure before Claim returns, so nothing has to be pumped.
  requestor->Claim("q1", {}, record);
  EXPECT_EQ(failures, std::vector<std::string>{"CV-400"});
  EXPECT_TRUE(metadata.back().empty());
  EXPECT_TRUE(console.Contains("Quest q1 is not complete"));
  requestor->Claim("nope", {}, record);
  EXPECT_TRUE(console.Contains("Failed to claim quest nope"));
  Settle();
  EXPECT_TRUE(ArrivedOn(kQuestClaim).empty());

  // Exactly at the target: claimed and booked at once, and sent.
  quests->UpdateCache(QuestSet(5, 5));
  const std::int64_t soft = player->SoftCurrency();
  // An error is answered on purpose: the mark and the 40 soft must survive it.
  server->On(kQuestClaim, BackendReply::Error("CV-QUES-001", "late"));
  requestor->Claim("q1", {}, record);
  // Checked before waiting for the request, which shows that both changes do not depend on the
  // answer.
  EXPECT_TRUE(quests->GetById("q1")->IsClaimed);
  EXPECT_EQ(player->SoftCurrency(), soft + 40);
  EXPECT_EQ(Event("catalog.missions.MissionClaimed"),
            (std::map<std::string, std::string>{
                {"player_id", "me"}, {"mission_id", "q1"}, {"rewards.SoftCurrency", "40"}}));
  ASSERT_TRUE(WaitForRequest(kQuestClaim));
  EXPECT_EQ(LastRequest<protos::ClaimQuestArgs>(kQuestClaim).questid(), "q1");
  ASSERT_TRUE(Pump([&] { return failures.size() == 3; }));
  EXPECT_EQ(failures.back(), "CV-QUES-001");
  EXPECT_TRUE(console.Contains("<QuestsRequestor> Failed to claim quest q1: CV-QUES-001 / late"));
  EXPECT_TRUE(quests->GetById("q1")->IsClaimed) << "the claim stays";
  EXPECT_EQ(player->SoftCurrency(), soft + 40);

  // The mark kept after the error turns this claim away locally.
  requestor->Claim("q1", {}, record);
  EXPECT_TRUE(console.Contains("Quest q1 has been claimed already"));
  EXPECT_EQ(failures.back(), "CV-400");
}

TEST_F(QuestsRequestorTest, TheChestNeedsItsPointsAndBooksTheGrantedRewards) {
  LoggedConsole console;
  // One point below the 30 needed; the case after it sits exactly on the limit.
  quests->UpdateCache(QuestSet(0, 5, 29));
  requestor->ClaimQuestChest({}, RecordFailure());
  EXPECT_EQ(failures, std::vector<std::string>{"CV-400"});
  EXPECT_TRUE(console.Contains("Player doesn't have enough quest points to open chest"));
  Settle();
  EXPECT_TRUE(ArrivedOn(kChest).empty());

  quests->UpdateCache(QuestSet(0, 5, 30));
  protos::ClaimQuestChestResponse answer;
  answer.mutable_rewards()->set_hard(7);
  // The cached chest had 30 points and no cycle count set, so both values read back below must
  // come from this answer.
  answer.mutable_playerquestchest()->set_questpoints(0);
  answer.mutable_playerquestchest()->set_cyclecount(1);
  server->On(kChest, BackendReply::Answer(answer.SerializeAsString()));
  const std::int64_t hard = player->HardCurrency();
  std::optional<std::int64_t> granted;
  requestor->ClaimQuestChest([&](const protos::Rewards& rewards) { granted = rewards.hard(); }, RecordFailure());
  // success is the last step of the answer handler, so once granted is set the caches are up to
  // date.
  ASSERT_TRUE(Pump([&] { return granted.has_value(); }));
  EXPECT_EQ(*granted, 7);
  EXPECT_EQ(player->HardCurrency(), hard + 7);
  EXPECT_EQ(quests->QuestPoints(), 0);
  EXPECT_EQ(quests->QuestChestCycleCount(), 1);
}

}  // namespace
}  // namespace cv
