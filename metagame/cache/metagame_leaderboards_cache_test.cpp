// The leaderboard model and the cache of the last board of each kind.
#include <gtest/gtest.h>

#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/data/league_data.h"
#include "metagame/cache/testing/timed_cache_test.h"

namespace cv {
namespace {

// Gives the cache two flags, two ranks (recruit with no threshold set, ace from 100 XP) and a
// cache time of 60 seconds.
class LeaderboardsCacheTest : public TimedCacheTest {
 protected:
  void SetUp() override {
    TimedCacheTest::SetUp();
    flags.flags = {FlagData{"Germany", "DE"}, FlagData{"Default", "default"}};
    flags.Initialize();
    Rank recruit, ace;
    recruit.Id = "recruit";
    ace.Id = "ace";
    ace.XpNeeded = 100;
    config.rankData.MutableConfig() = {recruit, ace};
    leaderboardData.MutableConfig().CacheTimeInSeconds = 60;
    config.leaderboardData.Set(&leaderboardData);
    Observe(cache);
  }
  // The score falls as the position grows (position 1 scores 999) and the name is built from the
  // id, so a check can tell which entry a value came from.
  static void Fill(protos::PlayerEntry* entry, std::int64_t position, const std::string& id, std::int64_t xp = 0,
                   const std::string& country = "DE") {
    entry->set_position(position);
    entry->set_playerid(id);
    entry->set_name("name_" + id);
    entry->set_xp(xp);
    entry->set_countrycode(country);
    entry->set_score(1000 - position);
    entry->set_clantag("ABC");
  }
  // The leaders arrive out of order, at positions 3, 1, 3 and 2, with c and d tied. Among them a
  // alone has the 100 XP for ace, and its country code XX matches no flag.
  static protos::PlayerLeaderboard Board() {
    protos::PlayerLeaderboard board;
    Fill(board.mutable_player(), 12, "me", 150);
    Fill(board.add_leaders(), 3, "c");
    Fill(board.add_leaders(), 1, "a", 100, "XX");
    Fill(board.add_leaders(), 3, "d");
    Fill(board.add_leaders(), 2, "b");
    return board;
  }
  FlagCollection flags;
  LeaderboardData leaderboardData;
  // The cache holds references to the config and the flags, so SetUp can still fill both after the
  // cache is constructed.
  MetagameLeaderboardsCache cache{config, flags};
};

// Received as c, a, d, b, the leaders must come out as a, b, c, d. The tie at position 3 has to
// keep c before d, so the sort must be stable.
TEST_F(LeaderboardsCacheTest, TheModelOrdersLeadersByPositionKeepingTiesInReceivedOrder) {
  cache.UpdateCache(LeaderboardType::Global, Board());
  EXPECT_EQ(RunPosted(), 1u);
  const PlayerLeaderboard* board = cache.GetLeaderboard(LeaderboardType::Global);
  ASSERT_NE(board, nullptr);
  std::vector<std::string> ids;
  for (const PlayerEntry& entry : board->Leaders) ids.push_back(entry.Id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(board->RequestedAt, now);

  const PlayerEntry& first = board->Leaders[0];
  EXPECT_EQ(first.Name, "name_a");
  EXPECT_EQ(first.Score, 999);
  EXPECT_EQ(first.ClanTag, "ABC");
  EXPECT_EQ(first.Flag->CountryCode(), "default") << "a code without a flag";
  ASSERT_TRUE(first.Rank);
  // Exactly 100 XP already earns ace, so the threshold is inclusive; b, with 0 XP, gets recruit.
  EXPECT_EQ(first.Rank->Id, "ace");
  EXPECT_EQ(board->Leaders[1].Rank->Id, "recruit");
  EXPECT_EQ(board->Leaders[1].Flag->CountryCode(), "DE");
  EXPECT_EQ(board->Player.Id, "me");
  EXPECT_EQ(board->Player.Position, 12);
}

TEST_F(LeaderboardsCacheTest, ABoardIsStaleOnlyAfterTheCacheTime) {
  EXPECT_FALSE(cache.IsCacheInvalidated(LeaderboardType::League)) << "never fetched";
  EXPECT_EQ(cache.GetLeaderboard(LeaderboardType::League), nullptr);

  cache.UpdateCache(LeaderboardType::League, Board());
  // A board exactly 60 seconds old is still fresh, as the cache compares with a strict
  // greater-than. One more second makes it stale.
  After(60);
  EXPECT_FALSE(cache.IsCacheInvalidated(LeaderboardType::League));
  After(1);
  EXPECT_TRUE(cache.IsCacheInvalidated(LeaderboardType::League));

  cache.UpdateCache(LeaderboardType::League, Board());
  EXPECT_FALSE(cache.IsCacheInvalidated(LeaderboardType::League)) << "a new board replaces the old";
}

TEST_F(LeaderboardsCacheTest, InvalidatingMarksAHeldBoardStaleSilentlyAndLeavesAnAbsentKindAbsent) {
  cache.UpdateCache(LeaderboardType::Global, Board());
  // Runs the notification posted by UpdateCache, so that the zero expected below counts just what
  // the two invalidations post.
  RunPosted();
  cache.InvalidateLeaderboard(LeaderboardType::Global);
  // Regional was never stored. Invalidating it must not create an entry, or GetLeaderboard would
  // stop returning null for it.
  cache.InvalidateLeaderboard(LeaderboardType::Regional);
  EXPECT_EQ(RunPosted(), 0u);
  EXPECT_TRUE(cache.IsCacheInvalidated(LeaderboardType::Global));
  EXPECT_EQ(cache.GetLeaderboard(LeaderboardType::Global)->RequestedAt, DateTime::MinValue());
  EXPECT_EQ(cache.GetLeaderboard(LeaderboardType::Regional), nullptr);
  EXPECT_FALSE(cache.IsCacheInvalidated(LeaderboardType::Regional));
}

}  // namespace
}  // namespace cv
