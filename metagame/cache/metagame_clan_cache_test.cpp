// The player's clan, suggestions, and the clan's wars.
#include <gtest/gtest.h>

#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_clan_wars_cache.h"
#include "metagame/cache/testing/timed_cache_test.h"

namespace cv {
namespace {

// Builds the clan most tests start from: members p1 and p2, and p3 waiting with an application.
// League and score stay unset, so the league falls back to bronze and Score starts at 0.
protos::Clan ClanMessage(const std::string& id, const std::string& tag, bool hasClan = true) {
  protos::Clan clan;
  clan.set_hasclan(hasClan);
  clan.set_id(id);
  clan.set_name("Aces");
  clan.set_tag(tag);
  // Agrees with the two members added below, so that an approval should bring it to 3 and a kick
  // back to 2.
  clan.set_membershipcount(2);
  clan.set_membersscore(4200);
  clan.set_createdat(1'700'000'000);
  clan.mutable_badge()->set_shape("shield");
  for (const char* player : {"p1", "p2"}) {
    protos::ClanMember* member = clan.add_members();
    member->set_playerid(player);
    member->set_name(std::string("name_") + player);
    // Starting at 1 leaves room to move both ways: a demotion lands on 0, two promotions on 3.
    member->set_roleindex(1);
  }
  protos::ClanMemberApplication* application = clan.add_membersapplications();
  application->set_playerid("p3");
  application->set_name("Newcomer");
  application->set_flagid("DE");
  application->set_xp(77);
  return clan;
}

// Registers the cache as observed once the base fixture is set up, so the tests can count its
// notifications through RunPosted(), which starts again from zero after each call.
class ClanCacheTest : public TimedCacheTest {
 protected:
  void SetUp() override {
    TimedCacheTest::SetUp();
    Observe(cache);
  }
  MetagameClanCache cache;
};

// Covers three states: no update yet, where PlayerClan() is null; a message whose hasclan is
// false, which keeps its data; and a null message, which leaves an empty clan.
TEST_F(ClanCacheTest, TheClanIdAndTagReadEmptyWithoutAClan) {
  EXPECT_EQ(cache.PlayerClan(), nullptr) << "before the first update";
  protos::Clan left = ClanMessage("c1", "ABC", false);
  cache.UpdateCache(&left);
  EXPECT_FALSE(cache.HasClan());
  EXPECT_EQ(cache.ClanId(), "");
  EXPECT_EQ(cache.Tag(), "");
  EXPECT_EQ(cache.PlayerClan()->Id, "c1") << "the clan's data is kept";

  cache.UpdateCache(nullptr);
  EXPECT_FALSE(cache.HasClan());
  EXPECT_EQ(cache.PlayerClan()->Id, "");
  // One notification for each of the two UpdateCache calls, the null one included.
  EXPECT_EQ(RunPosted(), 2u);
}

// Both cases go through the same cache, so the second also shows that an update replaces the old
// clan: the empty tag doesn't leave "[ABC]" behind, and "gold" takes the place of the bronze
// fallback.
TEST_F(ClanCacheTest, TheTagIsFramedAndTheNameCarriesIt) {
  struct Case {
    const char* tag;
    const char* league;
    const char* shownTag;
    const char* shownLeague;
  } cases[] = {{"ABC", "", "[ABC]", "bronze"}, {"", "gold", "", "gold"}};
  for (const Case& c : cases) {
    protos::Clan message = ClanMessage("c1", c.tag);
    message.set_league(c.league);
    cache.UpdateCache(&message);
    EXPECT_TRUE(cache.HasClan());
    EXPECT_EQ(cache.Tag(), c.shownTag);
    EXPECT_EQ(cache.PlayerClan()->League, c.shownLeague);
    // The colour markup stays even around an empty tag, so the second case expects an empty pair
    // of tags before the name.
    EXPECT_EQ(cache.PlayerClan()->NameAndTag(), std::string("<color=#FFF6A7>") + c.shownTag + "</color> Aces");
  }
  EXPECT_EQ(cache.ClanId(), "c1");
  // The message sets membersscore to 4200 and leaves score unset, so the expected figure comes
  // from the members' score.
  EXPECT_EQ(cache.PlayerClan()->ClanScore(), 4200);
  EXPECT_EQ(cache.PlayerClan()->CreatedAt, DateTime::FromUnixTimeSeconds(1'700'000'000));
  EXPECT_EQ(cache.PlayerClan()->Badge.Shape, "shield");
}

// The own clan c1 sits between c2 and c3 to show that leaving it out keeps the order of the
// others.
TEST_F(ClanCacheTest, SuggestionsSkipTheOwnClanAndPostNothing) {
  protos::Clan own = ClanMessage("c1", "ABC");
  cache.UpdateCache(&own);
  // Drains the notification from UpdateCache, so the zero expected at the end speaks for the
  // suggestions alone.
  RunPosted();
  google::protobuf::RepeatedPtrField<protos::Clan> suggested;
  *suggested.Add() = ClanMessage("c2", "X");
  *suggested.Add() = ClanMessage("c1", "ABC");
  *suggested.Add() = ClanMessage("c3", "Y");
  cache.UpdateSuggestionsCache(suggested);
  ASSERT_EQ(cache.ClanSuggestions().size(), 2u);
  EXPECT_EQ(cache.ClanSuggestions()[0].Id, "c2");
  EXPECT_EQ(cache.ClanSuggestions()[1].Id, "c3");
  EXPECT_EQ(RunPosted(), 0u);
}

TEST_F(ClanCacheTest, ApprovingThenKickingMovesTheApplicantAndTheCount) {
  protos::Clan own = ClanMessage("c1", "ABC");
  cache.UpdateCache(&own);
  RunPosted();
  // Moves the clock away from the time of the update, so the join date can only match now if it is
  // taken at approval.
  After(30);
  cache.UpdateCacheByApproveApplication("nobody");
  EXPECT_EQ(RunPosted(), 0u);

  cache.UpdateCacheByApproveApplication("p3");
  EXPECT_EQ(RunPosted(), 1u);
  // The approval edits the stored clan in place. The reference to the joined member below is only
  // good until the kick, which removes that element, so later checks look the member up again.
  const MetagameClan& clan = *cache.PlayerClan();
  ASSERT_EQ(clan.Members.size(), 3u);
  const MetagameClanMember& joined = clan.Members.back();
  EXPECT_EQ(joined.PlayerId, "p3");
  EXPECT_EQ(joined.Name, "Newcomer");
  EXPECT_EQ(joined.FlagId, "DE");
  EXPECT_EQ(joined.XP, 77);
  EXPECT_EQ(joined.RoleIndex, 0);
  EXPECT_EQ(joined.JoinedAt, now) << "dated by the trusted clock";
  EXPECT_TRUE(clan.MembersApplications.empty());
  EXPECT_EQ(clan.MembershipCount, 3);

  cache.UpdateCacheByKickMember("p3");
  EXPECT_EQ(cache.PlayerClan()->MembershipCount, 2);
  EXPECT_EQ(cache.PlayerClan()->GetMemberByPlayerId("p3"), nullptr);
  cache.UpdateCacheByKickMember("p3");  // gone: still notifies, count unchanged
  EXPECT_EQ(cache.PlayerClan()->MembershipCount, 2);
  EXPECT_EQ(RunPosted(), 2u);
}

// Follows one clan through a row of edits, draining the notifications between groups so that each
// count belongs to the calls just above it.
TEST_F(ClanCacheTest, MemberEditsAndTheirNotifications) {
  cache.UpdatePlayerName("p1", "x");
  cache.UpdateClanScore(5);
  EXPECT_EQ(RunPosted(), 0u) << "no clan at all yet";

  protos::Clan own = ClanMessage("c1", "ABC");
  cache.UpdateCache(&own);
  RunPosted();
  cache.UpdatePlayerName("p1", "Renamed");
  cache.UpdatePlayerName("stranger", "Nobody");
  // Two calls, two notifications: renaming a stranger changes no member but still notifies.
  EXPECT_EQ(RunPosted(), 2u);
  EXPECT_EQ(cache.PlayerClan()->GetMemberByPlayerId("p1")->Name, "Renamed");

  cache.UpdateCacheByPromoteMember("p2");
  cache.UpdateCacheByPromoteMember("p2");
  cache.UpdateCacheByDemoteMember("p1");
  cache.UpdateCacheByPromoteMember("stranger");
  // Four role calls but three notifications, since a role change for an unknown player is silent.
  EXPECT_EQ(RunPosted(), 3u);
  // Both players began at role 1: p2 was promoted twice, 1 + 1 + 1 = 3, and p1 demoted once, 1 - 1
  // = 0.
  EXPECT_EQ(cache.PlayerClan()->GetMemberByPlayerId("p2")->RoleIndex, 3);
  EXPECT_EQ(cache.PlayerClan()->GetMemberByPlayerId("p1")->RoleIndex, 0);

  cache.UpdateCacheByDenyApplication("p3");
  EXPECT_EQ(cache.PlayerClan()->GetApplicationByPlayerId("p3"), nullptr);
  protos::ClanBadge badge;
  badge.set_symbol("star");
  cache.UpdateCache("New", "Desc", "de", true, false, badge);
  EXPECT_EQ(cache.PlayerClan()->Name, "New");
  EXPECT_EQ(cache.PlayerClan()->Badge.Symbol, "star");
  cache.UpdateClanScore(-4);
  // Score began at 0 and the full edit before it doesn't touch the score, so adding -4 gives -4.
  EXPECT_EQ(cache.PlayerClan()->Score, -4);
  // One each for the denied application, the edit and the score change.
  EXPECT_EQ(RunPosted(), 3u);

  cache.ClearCache();
  EXPECT_FALSE(cache.HasClan());
  cache.UpdateClanScore(10);
  // ClearCache() put an empty clan in place, dropping the -4, and the 10 is then refused because
  // hasClan_ is false.
  EXPECT_EQ(cache.PlayerClan()->Score, 0);
  EXPECT_EQ(RunPosted(), 1u) << "leaving notifies; a score change without a clan does not";
}

class ClanWarsCacheTest : public TimedCacheTest {
 protected:
  void SetUp() override {
    TimedCacheTest::SetUp();
    // The cache was built before this runs, yet sees the 30 seconds because it keeps a reference
    // to the config and reads the time on each check.
    config.clanWarsData.MutableConfig().CacheTimeInSeconds = 30;
    Observe(cache);
  }
  // Dates are set relative to the test clock: the war ends in 90 seconds and the next event comes
  // in 600.
  protos::ClanWarInfo Info(const std::string& rewardLevel) {
    protos::ClanWarInfo info;
    info.set_status("ongoing");
    info.set_enddate(now.ToUnixTimeSeconds() + 90);
    info.set_nexteventdate(now.ToUnixTimeSeconds() + 600);
    info.set_score(10);
    info.set_opponentname("Rivals");
    info.set_rewardlevel(rewardLevel);
    info.set_rewardcount(2);
    protos::ClanWarPlayerInfo* contribution = info.add_contributions();
    contribution->set_id("p1");
    contribution->set_score(7);
    return info;
  }
  MetagameClanWarsCache cache{config};
};

TEST_F(ClanWarsCacheTest, StatusTextsAreExact) {
  struct Case {
    const char* text;
    // The last two rows pin the fallback: a capital letter or an empty text gives None.
    ClanWarStatus status;
  } cases[] = {{"none", ClanWarStatus::None},          {"waiting", ClanWarStatus::Waiting},
               {"ongoing", ClanWarStatus::Ongoing},    {"processing", ClanWarStatus::Processing},
               {"victory", ClanWarStatus::Victory},    {"defeat", ClanWarStatus::Defeat},
               {"Victory", ClanWarStatus::None},       {"", ClanWarStatus::None}};
  for (const Case& c : cases) EXPECT_EQ(MetagameClanWarsCache::GetStatus(c.text), c.status) << c.text;
}

TEST_F(ClanWarsCacheTest, AnEmptyOrUnknownRewardLevelKeepsTheLastOne) {
  cache.UpdateCache(Info("gold"));
  // Compares addresses, as RewardLevel points at a shared LootboxQuality object rather than
  // holding a copy.
  EXPECT_EQ(cache.War().RewardLevel, &LootboxQuality::Gold);
  EXPECT_EQ(cache.Status(), ClanWarStatus::Ongoing);
  EXPECT_EQ(cache.OpponentName(), "Rivals");
  ASSERT_EQ(cache.War().Contributions.size(), 1u);
  EXPECT_EQ(cache.War().Contributions[0].Score, 7);

  cache.UpdateCache(Info(""));
  EXPECT_EQ(cache.War().RewardLevel, &LootboxQuality::Gold);
  cache.UpdateCache(Info("wooden"));
  EXPECT_EQ(cache.War().RewardLevel, &LootboxQuality::Gold);
  EXPECT_EQ(cache.War().RewardCount, 2) << "the rest of the war is taken";
  EXPECT_TRUE(console->Contains("Invalid lootbox quality wooden"));

  protos::ClanWarResultResponse result;
  result.set_result("victory");
  result.set_score(30);
  result.set_rewardlevel("platinum");
  cache.UpdateWarResult(result);
  EXPECT_EQ(cache.Status(), ClanWarStatus::Victory);
  EXPECT_EQ(cache.War().Score, 30);
  EXPECT_EQ(cache.War().RewardLevel, &LootboxQuality::Platinum);
  // Three war updates and one result; the unknown reward level doesn't hold back its update's
  // notification.
  EXPECT_EQ(RunPosted(), 4u);
}

TEST_F(ClanWarsCacheTest, FreshForTheCacheTimeAfterAnUpdate) {
  EXPECT_TRUE(cache.IsInvalidated()) << "before the first update";
  cache.UpdateCache(Info("gold"));
  EXPECT_FALSE(cache.IsInvalidated());
  After(30);
  // The limit itself still counts as fresh: 30 seconds of age isn't more than 30, while 31 is.
  EXPECT_FALSE(cache.IsInvalidated());
  After(1);
  EXPECT_TRUE(cache.IsInvalidated());

  // Makes the cache fresh again, so that the staleness checked next comes from Invalidate() and
  // not from the clock.
  cache.UpdateCache(Info("gold"));
  RunPosted();
  cache.Invalidate();
  EXPECT_TRUE(cache.IsInvalidated());
  EXPECT_EQ(RunPosted(), 0u);
}

TEST_F(ClanWarsCacheTest, TimesLeftStopAtZero) {
  cache.UpdateCache(Info("gold"));
  EXPECT_EQ(cache.TimeLeft().TotalSeconds(), 90);
  EXPECT_EQ(cache.NextEventTimeLeft().TotalSeconds(), 600);
  // One second past the end, 90 - 91 would be -1, so zero shows the clamp. The next event still
  // has 509 seconds and only runs out after the further 1000.
  After(91);
  EXPECT_EQ(cache.TimeLeft().Ticks(), 0);
  After(1000);
  EXPECT_EQ(cache.NextEventTimeLeft().Ticks(), 0);
  EXPECT_EQ(cache.TimeLeft().Ticks(), 0);
}

TEST_F(ClanWarsCacheTest, HistoryAndTheStatusSteps) {
  EXPECT_TRUE(cache.IsHistoryInvalidated());
  protos::ClanWarsHistory history;
  protos::ClanWarsHistoryEntry* entry = history.add_entries();
  entry->set_startdate(now.ToUnixTimeSeconds() - 7200);
  entry->set_result("defeat");
  entry->set_opponenttag("RIV");
  entry->mutable_opponentbadge()->set_shapecolor("FFFFFF");
  // An entry with no fields set is still kept, which makes the expected size 2.
  history.add_entries();
  cache.UpdateHistoryCache(history);
  EXPECT_FALSE(cache.IsHistoryInvalidated());
  ASSERT_EQ(cache.War().HistoryEntries.size(), 2u);
  const MetagameClanWarsHistoryEntry& first = cache.War().HistoryEntries[0];
  EXPECT_EQ(first.Result, ClanWarStatus::Defeat);
  EXPECT_EQ(first.StartDate, now.AddSeconds(-7200));
  EXPECT_EQ(first.OpponentTag, "RIV");
  EXPECT_EQ(first.OpponentBadge.ShapeColor, "FFFFFF");
  cache.InvalidateHistory();
  EXPECT_TRUE(cache.IsHistoryInvalidated());

  cache.SetProcessing();
  EXPECT_EQ(cache.Status(), ClanWarStatus::Processing);
  cache.SetClaimed();
  EXPECT_EQ(cache.Status(), ClanWarStatus::None);
  // The history update and the two status steps notify; InvalidateHistory() doesn't.
  EXPECT_EQ(RunPosted(), 3u);
}

}  // namespace
}  // namespace cv
