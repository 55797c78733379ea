// Daily quests, their points and the chest cycle.
#include <gtest/gtest.h>

#include "shell/text/localization.h"
#include "metagame/cache/metagame_quests_cache.h"
#include "metagame/data/item_data.h"
#include "metagame/cache/testing/timed_cache_test.h"

namespace cv {
namespace {

// Two chests, bronze at 40 points and silver at 60, and quests worth 10 or 30 points. The
// configuration is handed a pointer to questChestData, so a test can alter the chest data later
// and the cache sees it. Observing the cache in SetUp lets RunPosted's return value count its
// notifications.
class QuestsCacheTest : public TimedCacheTest {
 protected:
  void SetUp() override {
    TimedCacheTest::SetUp();
    QuestChestConfig& chest = questChestData.MutableConfig();
    chest.Cycle = {"bronze", "silver"};
    chest.PointsPerQuest.Add("easy", 10);
    chest.PointsPerQuest.Add("hard", 30);
    chest.PointsToOpen.Add("bronze", 40);
    chest.PointsToOpen.Add("silver", 60);
    config.questChestData.Set(&questChestData);
    Observe(cache);
  }
  // The expiry is given in seconds from the fixture's now; a negative number makes a quest that
  // has already expired.
  protos::Quest Quest(const std::string& id, std::int64_t expiresIn, const std::string& difficulty = "easy") {
    protos::Quest quest;
    quest.set_questid(id);
    quest.set_templateid("PlayMatches");
    quest.set_targetscore(5);
    quest.set_difficulty(difficulty);
    quest.set_expiresat(now.ToUnixTimeSeconds() + expiresIn);
    quest.mutable_questrewards()->mutable_rewards()->set_soft(250);
    (*quest.mutable_parameters())["count"] = std::string("5");
    return quest;
  }
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const auto& quest : cache.quests()) ids.push_back(quest.Id);
    return ids;
  }
  QuestChestData questChestData;
  MetagameQuestsCache cache{config};
};

TEST_F(QuestsCacheTest, ExpiredQuestsComeFirstAndTheSetRefreshesAtTheLatestExpiry) {
  EXPECT_FALSE(cache.HasQuestList());
  protos::GetQuestsResponse response;
  *response.add_unclaimedexpiredquests() = Quest("old1", -100);
  *response.add_unclaimedexpiredquests() = Quest("old2", -50);
  *response.add_activequests() = Quest("a1", 3600);
  *response.add_activequests() = Quest("a2", 7200);
  *response.add_activequests() = Quest("a3", 600);
  response.mutable_playerquestchest()->set_questpoints(12);
  response.mutable_playerquestchest()->set_cyclecount(3);
  cache.UpdateCache(response);

  EXPECT_TRUE(cache.HasQuestList());
  EXPECT_EQ(Ids(), (std::vector<std::string>{"old1", "old2", "a1", "a2", "a3"}));
  // The latest expiry belongs to a2, in the middle of the active quests, so neither the first nor
  // the last entry would give the right time.
  EXPECT_EQ(cache.RefreshesAt(), now.AddSeconds(7200));
  EXPECT_EQ(cache.QuestPoints(), 12);
  EXPECT_EQ(cache.QuestChestCycleCount(), 3);
  const MetagameQuest* quest = cache.GetById("a1");
  EXPECT_EQ(quest->Rewards.Currency->Soft, 250);
  EXPECT_EQ(quest->Parameters.at("count"), "5");
  EXPECT_EQ(RunPosted(), 1u);
}

TEST_F(QuestsCacheTest, AnAnswerWithoutQuestsAsksAgainInAMinute) {
  cache.UpdateCache(protos::GetQuestsResponse{});
  EXPECT_TRUE(cache.HasQuestList());
  // With no expiry to go by, the time is counted from the clock.
  EXPECT_EQ(cache.RefreshesAt(), now.AddMinutes(1));
}

TEST_F(QuestsCacheTest, AProgressPushTakesTheScoresOfHeldQuestsAndAlwaysNotifiesOnce) {
  protos::GetQuestsResponse response;
  *response.add_activequests() = Quest("a1", 3600);
  cache.UpdateCache(response);
  RunPosted();

  protos::PlayerQuestsProgressPushResponse push;
  protos::Quest* unknown = push.add_updatedquests();
  unknown->set_questid("nope");
  unknown->set_score(4);
  // The only id in this push is unknown: no quest is added and no score changes, yet one
  // notification is posted.
  cache.UpdateQuestsProgress(push);
  EXPECT_EQ(RunPosted(), 1u);
  EXPECT_EQ(cache.quests().size(), 1u);
  EXPECT_EQ(cache.quests()[0].Score, 0);

  // Added to the same push, so the second update carries the unknown quest and the held one
  // together and still notifies once. The changed difficulty is there to be ignored.
  protos::Quest* known = push.add_updatedquests();
  known->set_questid("a1");
  known->set_score(5);
  known->set_difficulty("hard");
  cache.UpdateQuestsProgress(push);
  EXPECT_EQ(RunPosted(), 1u);
  EXPECT_EQ(cache.quests()[0].Score, 5);
  EXPECT_TRUE(cache.quests()[0].IsComplete());
  EXPECT_EQ(cache.quests()[0].Difficulty, "easy") << "only the score is taken";
}

TEST_F(QuestsCacheTest, ClaimingAddsTheDifficultysPointsAfterTheClaimEvent) {
  protos::GetQuestsResponse response;
  *response.add_activequests() = Quest("a1", 3600);
  response.mutable_playerquestchest()->set_questpoints(25);
  cache.UpdateCache(response);
  RunPosted();
  std::vector<std::int32_t> pointsAtEvent;
  // Records the points as a listener sees them during the claim: 25 at the event, and 25 + 10 = 35
  // once the call has returned.
  cache.OnQuestClaimed.Add([&] { pointsAtEvent.push_back(cache.QuestPoints()); });

  // An unknown id returns before the event, so neither a listener call nor a notification follows.
  cache.SetQuestAsClaimed("nope");
  EXPECT_EQ(RunPosted(), 0u);
  EXPECT_TRUE(pointsAtEvent.empty());

  cache.SetQuestAsClaimed("a1");
  EXPECT_EQ(cache.QuestPoints(), 35);
  EXPECT_EQ(pointsAtEvent, std::vector<std::int32_t>{25});
  EXPECT_TRUE(cache.GetById("a1")->IsClaimed);
  EXPECT_EQ(RunPosted(), 1u);
}

// Bronze needs 40, so 39 is one short and the added point opens it. Opening spends 40 - 40 = 0 and
// moves to silver, where 59 is again one short.
TEST_F(QuestsCacheTest, TheChestOpensAtItsPointsAndTheCycleMovesOn) {
  protos::PlayerQuestChest chest;
  chest.set_questpoints(39);
  cache.UpdateQuestChest(chest);
  EXPECT_FALSE(cache.CanOpenQuestChest());
  cache.UpdateQuestPoints(1);
  EXPECT_TRUE(cache.CanOpenQuestChest());

  cache.OpenNextQuestChest();
  EXPECT_EQ(cache.QuestPoints(), 0);
  EXPECT_EQ(cache.QuestChestCycleCount(), 1);
  cache.UpdateQuestPoints(59);
  EXPECT_FALSE(cache.CanOpenQuestChest()) << "the silver chest needs 60";
  // One post for each change so far: the chest update, two point updates and the opening. The
  // CanOpenQuestChest calls post nothing.
  EXPECT_EQ(RunPosted(), 4u);

  questChestData.MutableConfig().Cycle.clear();
  EXPECT_FALSE(cache.CanOpenQuestChest()) << "no chest in an empty cycle";
}

TEST_F(QuestsCacheTest, TheLocalizedNameFillsTheParameters) {
  auto table = std::make_shared<TableLocalization>();
  table->Set("quest_play", "Play __count__ matches in __count__ days");
  table->Set("quest_plain", "Win a match");
  LocalizationService::Install(table);
  MetagameQuest quest;
  quest.Parameters = {{"count", "3"}, {"aircraft", "Falcon"}};
  // Each occurrence of a placeholder is filled, and the aircraft parameter, which the text does
  // not mention, has no effect.
  EXPECT_EQ(quest.GetLocalizedName("quest_play"), "Play 3 matches in 3 days");
  EXPECT_EQ(quest.GetLocalizedName("quest_plain"), "Win a match");
  // The value contains the very placeholder it fills, so replacement has to continue after the
  // inserted text or it would never finish.
  quest.Parameters = {{"count", "__count__"}};
  EXPECT_EQ(quest.GetLocalizedName("quest_play"), "Play __count__ matches in __count__ days")
      << "a value holding its own placeholder is not replaced again";
  // The service is global, so the table is taken out again before other tests run.
  LocalizationService::Install(nullptr);
}

TEST_F(QuestsCacheTest, TheTutorialQuestAndTheLastSeenDate) {
  protos::GetQuestsResponse response;
  *response.add_activequests() = Quest("a1", 3600);
  cache.UpdateCache(response);
  EXPECT_FALSE(cache.PlayerHasTutorialQuest());
  // Only the template id differs from the first answer, so it alone makes this the tutorial quest.
  response.mutable_activequests(0)->set_templateid("PlayPracticeMatches");
  cache.UpdateCache(response);
  EXPECT_TRUE(cache.PlayerHasTutorialQuest());
  // Drains the two cache updates, so the one notification below comes from SetLastTimeSeenQuests.
  RunPosted();

  cache.SetLastTimeSeenQuests();
  EXPECT_EQ(clock->store->GetString("questsLastDate", ""), std::to_string(now.ToUnixTimeSeconds()));
  EXPECT_EQ(RunPosted(), 1u);
}

}  // namespace
}  // namespace cv
