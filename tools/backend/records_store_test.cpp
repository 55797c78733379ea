/*
 * Drives the store against a real database file in a temporary folder and checks what its callers
 * rely on. A change passed to Write is kept whole when it returns true and dropped whole when it
 * returns false or throws. One store holds the file at a time, and Open refuses a newer schema or
 * a file that is no database. Most checks write through one lambda and read through another,
 * sometimes closing and reopening in between so that the file itself is tested. The migration test
 * stands apart from the fixture, since it must build its old database before a store opens it.
 */
#include "tools/backend/records_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/testing/temp_folder.h"

namespace cv {
namespace {

// The two lootboxes are listed with lb-9 before lb-2, so a store that gave them back sorted by id
// would fail the equality check. Their ids carry the player's id, which keeps them distinct
// between pilots.
PlayerRecord StoredPilot(const std::string& id) {
  PlayerRecord record;
  record.id = id;
  record.name = "Pilot " + id;
  // 64 characters is the length of a SHA-256 digest in hex; the value itself matches no token.
  record.tokenSha256 = std::string(64, 'a');
  record.xp = 10;
  record.soft = 500;
  record.hard = 25;
  record.energy = 5;
  record.aircraftId = "aircraft_a";
  record.aircraft = {{"aircraft_a", {{"Wings", 2}}}};
  record.createdAt = 1767225600;
  record.consumables = {{"flare", 5}, {"missile_fast", 3}};
  record.lootboxes = {{"lb-9-" + id, "Gold"}, {"lb-2-" + id, "Bronze"}};
  return record;
}

// The members' order matters: file is built from folder, and store is destroyed before folder, so
// the directory outlives the store that works in it.
class RecordsStoreTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests can take an open store
  // for granted.
  void SetUp() override {
    RecordsStore::OpenStatus status;
    std::string error;
    ASSERT_TRUE(store.Open(file, status, &error)) << error;
  }

  testing::TempFolder folder;
  std::filesystem::path file = folder / "records.db";
  RecordsStore store;
};

// The counter is what shows a leak. The first change takes 1 and stores p1; the two failing ones
// each take a number and write a player before they give up. If either had been kept, p2 would
// exist or the last Take would give more than 2.
TEST_F(RecordsStoreTest, AChangeCommitsWholeOrLeavesNothing) {
  ASSERT_TRUE(store.Write([](RecordsStore::Records& r) {
    r.PutPlayer(StoredPilot("p" + std::to_string(r.Take("player"))));
    return true;
  }));
  // Failing halfway, by a refusal or a throw: neither the account nor the counter moves.
  EXPECT_FALSE(store.Write([](RecordsStore::Records& r) {
    r.PutPlayer(StoredPilot("p" + std::to_string(r.Take("player"))));
    return false;
  }));
  std::string error;
  EXPECT_FALSE(store.Write(
      [](RecordsStore::Records& r) -> bool {
        r.PutPlayer(StoredPilot("p" + std::to_string(r.Take("player"))));
        throw std::runtime_error("disk gone");
      },
      &error));
  EXPECT_EQ(error, "disk gone");
  // Reopening makes the checks below read what reached the file, not what the store might still
  // hold in memory.
  store.Close();
  RecordsStore::OpenStatus status;
  ASSERT_TRUE(store.Open(file, status, &error)) << error;
  store.Read([](RecordsStore::Records& r) {
    EXPECT_EQ(r.PlayerCount(), 1);
    EXPECT_EQ(r.Player("p1"), StoredPilot("p1"));  // lootboxes in their order, consumables whole
    EXPECT_FALSE(r.Player("p2"));
    EXPECT_EQ(r.Take("player"), 2);
  });
}

// The fixture's store still has the file open when the second one tries. The refusal must come as
// Locked, apart from Failed, and name the file; once the first closes, the same second object can
// open it.
TEST_F(RecordsStoreTest, TheRecordsAreHeldByOneStoreAtATime) {
  RecordsStore second;
  RecordsStore::OpenStatus status;
  std::string error;
  EXPECT_FALSE(second.Open(file, status, &error));
  EXPECT_EQ(status, RecordsStore::OpenStatus::Locked);
  EXPECT_NE(error.find(file.string()), std::string::npos);
  store.Close();
  EXPECT_TRUE(second.Open(file, status, &error)) << error;
}

TEST_F(RecordsStoreTest, ADatabaseOfANewerSchemaOrNoDatabaseIsRefused) {
  // The store lets go of the file first, because the block below opens it directly. The block's
  // end then drops that connection before the store tries again.
  store.Close();
  {
    SqliteDatabase::OpenStatus status;
    auto db = SqliteDatabase::Open(file, status);
    ASSERT_TRUE(db);
    db->Prepare("UPDATE schema_version SET version = ?").Bind(1, std::int64_t{RecordsStore::kSchemaVersion + 1}).Run();
  }
  RecordsStore::OpenStatus status;
  std::string error;
  EXPECT_FALSE(store.Open(file, status, &error));
  EXPECT_EQ(status, RecordsStore::OpenStatus::Failed);
  EXPECT_NE(error.find("newer than this program's"), std::string::npos) << error;

  const auto notADatabase = folder / "notes.db";
  std::FILE* f = std::fopen(notADatabase.c_str(), "w");
  std::fputs("these are not records, and they stay as they are\n", f);
  std::fclose(f);
  EXPECT_FALSE(store.Open(notADatabase, status, &error));
  EXPECT_EQ(status, RecordsStore::OpenStatus::Failed);
}

TEST_F(RecordsStoreTest, APlayersMatchesComeNewestFirst) {
  ASSERT_TRUE(store.Write([](RecordsStore::Records& r) {
    // Matches 1 and 3 seat both players and match 2 seats p2 alone, so p1 must get 3 and then 1,
    // with formedAt 300 and 100. The gap shows that the list follows the seats and not the plain
    // run of numbers.
    for (int i = 1; i <= 3; ++i) {
      const std::int64_t n = r.Take("match");
      r.PutMatch({"match-" + std::to_string(n), n, 100 * n, "roster", std::nullopt, 0},
                 i == 2 ? std::vector<std::string>{"p2"} : std::vector<std::string>{"p1", "p2"});
    }
    r.EndMatch("match-1", "answer", 500);
    return true;
  }));
  store.Read([](RecordsStore::Records& r) {
    const auto matches = r.MatchesOf("p1", 10);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].id, "match-3");
    EXPECT_FALSE(matches[0].answer);
    EXPECT_EQ(matches[1].id, "match-1");
    EXPECT_EQ(matches[1].answer, "answer");
    EXPECT_EQ(matches[1].formedAt, 100);
    // p2 sits in all three matches, so a single result here shows the limit at work.
    EXPECT_EQ(r.MatchesOf("p2", 1).size(), 1u);
  });
}

// A database of the first schema (accounts with one aircraft each) keeps its
// players: each owns the aircraft it flies, at tier 1, and can buy more.
TEST(RecordsStoreMigrationTest, TheFirstSchemasPlayersOwnTheAircraftTheyFly) {
  testing::TempFolder folder;
  const auto file = folder / "old.db";
  {
    // The old tables are made by hand, with no tier column and no table of owned aircraft, so the
    // values checked for those below must come from the store's own Open.
    SqliteDatabase::OpenStatus status;
    auto db = SqliteDatabase::Open(file, status);
    ASSERT_TRUE(db);
    db->ExecScript(
        "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);"
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"
        "CREATE TABLE players (id TEXT PRIMARY KEY, name TEXT NOT NULL, token_sha256 TEXT NOT NULL,"
        "  xp INTEGER NOT NULL, soft INTEGER NOT NULL, hard INTEGER NOT NULL, wins INTEGER NOT NULL,"
        "  losses INTEGER NOT NULL, energy INTEGER NOT NULL, energy_recharge_started_at INTEGER NOT NULL,"
        "  aircraft_id TEXT NOT NULL, created_at INTEGER NOT NULL);"
        "CREATE TABLE consumables (player_id TEXT NOT NULL, item_id TEXT NOT NULL, amount INTEGER NOT NULL,"
        "  PRIMARY KEY (player_id, item_id)) WITHOUT ROWID;"
        "CREATE TABLE lootboxes (id TEXT PRIMARY KEY, player_id TEXT NOT NULL, quality TEXT NOT NULL,"
        "  position INTEGER NOT NULL);"
        "CREATE TABLE matches (id TEXT PRIMARY KEY, number INTEGER NOT NULL, formed_at INTEGER NOT NULL,"
        "  roster BLOB NOT NULL, answer BLOB, ended_at INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE match_seats (player_id TEXT NOT NULL, match_number INTEGER NOT NULL, match_id TEXT NOT NULL,"
        "  PRIMARY KEY (player_id, match_number)) WITHOUT ROWID;"
        "INSERT INTO players VALUES ('p1', 'Pilot 1', 'x', 10, 500, 25, 1, 0, 5, 0, 'aircraft_b', 1767225600);"
        "INSERT INTO lootboxes VALUES ('lb-1', 'p1', 'Gold', 0);");
  }
  RecordsStore store;
  RecordsStore::OpenStatus status;
  std::string error;
  ASSERT_TRUE(store.Open(file, status, &error)) << error;
  std::optional<PlayerRecord> player;
  ASSERT_TRUE(store.Read([&](RecordsStore::Records& r) { player = r.Player("p1"); }));
  ASSERT_TRUE(player);
  EXPECT_EQ(player->soft, 500);
  EXPECT_EQ(player->tier, 1);
  EXPECT_EQ(player->aircraft, (std::vector<OwnedAircraft>{{"aircraft_b", {}}}));
  EXPECT_EQ(player->lootboxes, (std::vector<OwnedLootbox>{{"lb-1", "Gold", 0}}));
  // Vectors compare in order, so the new aircraft goes in front of aircraft_b to make the expected
  // record match the one read back.
  ASSERT_TRUE(store.Write([&](RecordsStore::Records& r) {
    // Read back in the order of their ids.
    player->aircraft.insert(player->aircraft.begin(), {"aircraft_a", {{"Wings", 2}}});
    r.PutPlayer(*player);
    return true;
  }));
  ASSERT_TRUE(store.Read([&](RecordsStore::Records& r) { EXPECT_EQ(r.Player("p1"), player); }));
}

}  // namespace
}  // namespace cv
