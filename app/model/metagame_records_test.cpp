/*
 * Checks the small records and lookups of the player model, and then the in-memory doubles that
 * stand in for chat and the requestors. The record tests build their values in place and compare
 * results with worked cases, among them the borders where a lookup changes its answer. The rank
 * tests share a four-step ladder, built afresh for each test. The tests of the doubles script or
 * change a state, then read what was recorded or told to an observer.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/model/game_data.h"
#include "app/model/in_memory_chat_client.h"
#include "app/model/metagame_records.h"
#include "shell/text/localization.h"
#include "app/testing/recording_requestors.h"

namespace cv {
namespace {

TEST(LootboxQualityTest, FromStringIgnoresCaseAndRefusesUnknownNames) {
  // Compares addresses, since a lookup must hand out the shared instance itself.
  EXPECT_EQ(&LootboxQuality::FromString("GOLD"), &LootboxQuality::Gold);
  EXPECT_EQ(&LootboxQuality::FromString("tutorial"), &LootboxQuality::Tutorial);
  EXPECT_EQ(LootboxQuality::qualities().size(), 6u);
  // Caught by hand because the message is checked as well as the type; it must repeat the name as
  // the caller wrote it.
  try {
    LootboxQuality::FromString("Wooden");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid lootbox quality Wooden");
  }
}

// The id is aircraft, part and level, split at colons. Fields after the third are ignored and
// empty names are accepted, but the level must be a number that fits: 99999999999 is beyond 32
// bits and is refused.
TEST(AircraftUpgradeInfoTest, FromIdTable) {
  struct Case {
    const char* id;
    bool parses;
    const char* aircraft = "";
    const char* part = "";
    int level = 0;
  } cases[] = {
      {"jet-a:wings:2", true, "jet-a", "wings", 2},
      {"jet-a:wings:2:extra", true, "jet-a", "wings", 2},
      {"::1", true, "", "", 1},
      {"jet-a:wings", false},
      {"jet-a:wings:two", false},
      {"jet-a:wings:", false},
      {"jet-a:wings:99999999999", false},
  };
  for (const Case& c : cases) {
    auto info = AircraftUpgradeInfo::FromId(c.id);
    ASSERT_EQ(info.has_value(), c.parses) << c.id;
    // A refused id has no fields to compare.
    if (!info) continue;
    EXPECT_EQ(info->AircraftId, c.aircraft) << c.id;
    EXPECT_EQ(info->AircraftPart, c.part) << c.id;
    EXPECT_EQ(info->Level, c.level) << c.id;
  }
}

TEST(PurchaseInfoTest, TypeFollowsSoftAndCostIsTheLarger) {
  EXPECT_EQ((PurchaseInfo{}).Type(), "hard");
  EXPECT_EQ((PurchaseInfo{}).Cost(), 0);
  // Type and cost can come from different currencies: Soft is set, so the type is "soft", while
  // the cost is the larger amount, 50 from Hard.
  EXPECT_EQ((PurchaseInfo{.Soft = 30, .Hard = 50}).Type(), "soft");
  EXPECT_EQ((PurchaseInfo{.Soft = 30, .Hard = 50}).Cost(), 50);
  // Tier 3 lies two steps above the first, so 50 + 2 * 5 = 60.
  EXPECT_EQ((PurchaseInfo{.Hard = 50, .IncreasePerTier = 5}).Value(3), 60);
}

class RankDataTest : public ::testing::Test {
 protected:
  // XpNeeded rises along the list, and two of the ranks set no TierUnlock, so the tests can see
  // what such a rank inherits.
  RankData ranks{"Ranks",
                 {{.Id = "r0", .Abbreviation = "cdt", .GradeNumber = 1, .XpNeeded = 0},
                  {.Id = "r1", .Abbreviation = "lt", .GradeNumber = 2, .XpNeeded = 100, .TierUnlock = 2},
                  {.Id = "r2", .Abbreviation = "cpt", .GradeNumber = 1, .XpNeeded = 300},
                  {.Id = "r3", .Abbreviation = "maj", .GradeNumber = 1, .XpNeeded = 600, .TierUnlock = 3}}};
};

TEST_F(RankDataTest, LookupsAlongTheLadder) {
  // Below the first threshold there is no rank. 299 is still short of the 300 of r2 and gives
  // index 1, and anything past 600 stays at the last rank.
  EXPECT_EQ(ranks.GetIndexByXP(-1), RankData::InvalidIndex);
  EXPECT_EQ(ranks.GetIndexByXP(0), 0);
  EXPECT_EQ(ranks.GetIndexByXP(299), 1);
  EXPECT_EQ(ranks.GetIndexByXP(10000), 3);
  EXPECT_EQ(ranks.GetNext(ranks.Ranks()[1])->Id, "r2");
  EXPECT_EQ(ranks.GetNext(ranks.Ranks()[3]), nullptr);
  EXPECT_EQ(ranks.GetNext(Rank{.Id = "other"}), nullptr);
  EXPECT_EQ(ranks.GetTierUnlockedByRank(ranks.Ranks()[0]), 1);
  // r2 unlocks no tier itself, so the answer is the 2 that r1 unlocked before it; r0 has nothing
  // before it and gives 1.
  EXPECT_EQ(ranks.GetTierUnlockedByRank(ranks.Ranks()[2]), 2);
  EXPECT_EQ(ranks.GetTierUnlockedByRank(Rank{.Id = "r0"}), 3);  // not in the list: the whole ladder
}

TEST_F(RankDataTest, AbbreviationDisplayAndDocumentForm) {
  LocalizationService::Install(std::make_shared<TableLocalization>(
      std::map<std::string, std::string, std::less<>>{{"rankAbbreviation_lt", "LT"}}));
  EXPECT_EQ(ranks.Ranks()[1].AbbreviationDisplay(), "LT (2)");
  // The service is shared by the whole process, so the table is taken out again before other tests
  // run.
  LocalizationService::Install(nullptr);

  // Loading replaces the ladder: four ranks become the one of the document.
  ASSERT_TRUE(ranks.LoadFrom(Json::parse(R"({"Ranks": [{"Id": "x", "XpNeeded": 5, "TierUnlock": 4}]})")));
  ASSERT_EQ(ranks.Ranks().size(), 1u);
  EXPECT_EQ(ranks.Ranks()[0].TierUnlock, 4);
  RatingData rating;
  ASSERT_TRUE(rating.LoadFrom(Json::parse(R"({"Rating": {"maxDisplayAmount": 7}})")));
  EXPECT_EQ(rating.MaxDisplayAmount(), 7);
  // The document does not name this field, so it keeps its default of 5.
  EXPECT_EQ(rating.FirstDisplayBattleAmount(), 5);
}

class CountingObserver : public IChatObserver {
 public:
  void UnreadCountChanged(ChatTopic topic, std::int32_t count) override { changes.emplace_back(topic, count); }
  std::vector<std::pair<ChatTopic, std::int32_t>> changes;
};

TEST(InMemoryChatClientTest, UnreadCountsAddUpAndTellObservers) {
  InMemoryChatClient chat;
  CountingObserver observer;
  chat.AddObserver(&observer);
  // Registered twice on purpose: the two changes below must give two records, not four.
  chat.AddObserver(&observer);
  chat.SetUnreadCount(ChatTopic::Global, 3);
  chat.SetUnreadCount(ChatTopic::Clan, 2);
  chat.SetUnreadCount(ChatTopic::Clan, 2);  // unchanged: not told
  EXPECT_EQ(chat.GetUnreadMessagesCount(), 5);
  EXPECT_EQ(chat.GetUnreadMessagesCountByTopic(ChatTopic::Regional), 0);
  EXPECT_EQ(observer.changes.size(), 2u);
  chat.Dispose();
  // A real change, from 3 to 0, so the silence that follows comes from Dispose and not from an
  // equal count.
  chat.SetUnreadCount(ChatTopic::Global, 0);
  EXPECT_EQ(observer.changes.size(), 2u);
}

TEST(RecordingRequestorsTest, RecordAndAnswerAsScripted) {
  RecordingRequestorCollection recorded;
  MetagameRequestorCollection requestors = recorded.Collection();
  int ok = 0;
  std::string failedCode;
  requestors.Player->ChangeName("Maverick", [&] { ++ok; }, [&](const std::string& code, const MetagameMetadata&) {
    failedCode = code;
  });
  // Scripted after the first call, which has already succeeded, so the refusal meets the second
  // one and ok stays at 1.
  recorded.Player->Fail("CV-NAME-001", {{"minSize", std::int64_t{3}}});
  MetagameMetadata metadata;
  requestors.Player->ChangeName("Me", [&] { ++ok; }, [&](const std::string& code, const MetagameMetadata& m) {
    failedCode = code;
    metadata = m;
  });
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(failedCode, "CV-NAME-001");
  EXPECT_EQ(std::get<std::int64_t>(metadata.at("minSize")), 3);
  EXPECT_EQ(recorded.Player->calls, (std::vector<std::string>{"ChangeName(Maverick)", "ChangeName(Me)"}));

  // The state goes in through the collection and is read from two different recorders, which shows
  // that it is passed on to the single requestors.
  requestors.OnApplicationPause(true);
  requestors.OnApplicationPause(false);
  EXPECT_EQ(recorded.Lootbox->pauses, 1);
  EXPECT_EQ(recorded.Matchmaking->resumes, 1);

  recorded.Authentication->error = MetagameError("CV-503", "maintenance");
  auto login = requestors.Authentication->Authenticate();
  // A refused login is still a completed task; the error is in the second half of its result and
  // the player is absent.
  ASSERT_TRUE(login.IsCompletedSuccessfully());
  EXPECT_FALSE(login.Result().first);
  EXPECT_EQ(login.Result().second->Code, "CV-503");
}

}  // namespace
}  // namespace cv
