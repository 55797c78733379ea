/*
 * Tests BackendRecords against real files in temporary folders: a round trip through Save and
 * Load, damaged contents, a write cut off halfway and a path that cannot be read. Each test puts a
 * file in place, loads it with a fresh object and then checks both the records in memory and what
 * is left on disk. Pilot supplies the record that the comparisons expect back unchanged.
 */
#include "tools/backend/backend_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "app/testing/logged_console.h"
#include "platform/files/atomic_file.h"
#include "platform/files/json.h"
#include "platform/testing/temp_folder.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

// Sets only fields the JSON format carries, with values ReadPlayer accepts (the token is 64 hex
// digits). A field outside the format, such as tier, would come back at its default and break the
// equality checks.
PlayerRecord Pilot(const std::string& id) {
  PlayerRecord p;
  p.id = id;
  p.name = "Pilot " + id;
  p.tokenSha256 = std::string(64, 'a');
  p.xp = 350;
  p.soft = 600;
  p.hard = 25;
  p.wins = 1;
  p.energy = 4;
  p.energyRechargeStartedAt = 1767225900;
  p.aircraftId = "aircraft_a";
  p.createdAt = 1767225600;
  p.consumables = {{"flare", 4}, {"missile_fast", 2}};
  p.lootboxes = {{"lb-7", "Bronze"}};
  return p;
}

// The suffix is the time of the copy, which a test cannot know, so the search goes by prefix. An
// empty path means no copy was found.
fs::path BackupOf(const fs::path& file) {
  for (const auto& entry : fs::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().rfind(file.filename().string() + ".bad-", 0) == 0) return entry.path();
  return {};
}

TEST(BackendRecordsTest, WhatIsSavedIsWhatTheNextStartReads) {
  testing::TempFolder folder;
  const fs::path file = folder / "records.json";
  {
    BackendRecords records(file);
    std::string error;
    ASSERT_TRUE(records.Load(&error)) << error;  // no file yet: no records
    EXPECT_TRUE(records.Data().players.empty());
    records.Data().players["p1"] = Pilot("p1");
    records.Data().players["p2"] = Pilot("p2");
    records.Data().nextPlayer = 3;
    records.Data().nextMatch = 5;
    // Already past the "lb-7" both pilots hold, as nextPlayer is past p2, so loading has no
    // counter to raise.
    records.Data().nextLootbox = 8;
    ASSERT_TRUE(records.Save());
  }
  // A new object, so that the records can only have come from the file.
  BackendRecords again(file);
  std::string error;
  ASSERT_TRUE(again.Load(&error)) << error;
  EXPECT_EQ(again.Data().players.at("p1"), Pilot("p1"));
  EXPECT_EQ(again.Data().players.size(), 2u);
  EXPECT_EQ(again.Data().nextMatch, 5);
  EXPECT_TRUE(again.Backup().empty());
  // The file holds a digest, never a token, and only its owner reads it.
  EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

// Whatever the file holds, what can be read is kept, the rest is logged and
// the file as it was stays beside it.
TEST(BackendRecordsTest, ABadFileIsLoggedAndKeptAsideBeforeAnythingOverwritesIt) {
  const std::string good = BackendRecords::Serialize([] {
    BackendRecordsData data;
    data.players["p1"] = Pilot("p1");
    data.nextPlayer = 2;
    return data;
  }());
  Json withBadEntry = Json::parse(good);
  // Fails twice over: xp is negative, and members such as the token digest are missing.
  withBadEntry["players"]["p9"] = {{"name", "x"}, {"xp", -5}};
  withBadEntry["nextPlayer"] = 1;  // would issue p1 again
  struct Case {
    std::string name;
    std::string text;
    std::size_t playersKept;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"not JSON", "{\"version\": 1, \"players\": {\"p1\": {\"na", 0, "not a records file"},
      {"another version", R"({"version": 2, "players": {}})", 0, "not a records file"},
      {"not an object", "[1, 2, 3]", 0, "not a records file"},
      {"one bad entry", withBadEntry.dump(), 1, "player p9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    const fs::path file = folder / "records.json";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before Load reads it.
    std::ofstream(file, std::ios::binary) << c.text;
    LoggedConsole console;
    BackendRecords records(file);
    std::string error;
    // Damaged contents still count as a successful Load, because the original could be copied
    // aside.
    ASSERT_TRUE(records.Load(&error)) << error;
    EXPECT_EQ(records.Data().players.size(), c.playersKept);
    EXPECT_TRUE(console.Contains(c.logged));
    ASSERT_FALSE(records.Backup().empty());
    EXPECT_EQ(BackupOf(file), records.Backup());
    EXPECT_EQ(ReadWholeFile(records.Backup()), c.text);
    // In the case with one bad entry p1 is kept although the file says nextPlayer is 1, so the
    // counter has to rise to 2. In the others no player is kept and 1 is enough.
    EXPECT_GE(records.Data().nextPlayer, c.playersKept + 1);
    // The next write replaces the file; the copy stays.
    ASSERT_TRUE(records.Save());
    EXPECT_EQ(ReadWholeFile(records.Backup()), c.text);
  }
}

// A writer that died mid-write leaves its temporary beside the records: the
// next start reads the records as they were and clears the half-written copy.
TEST(BackendRecordsTest, AWriteCutOffByACrashLeavesTheRecordsAsTheyWere) {
  testing::TempFolder folder;
  const fs::path file = folder / "records.json";
  BackendRecordsData data;
  data.players["p1"] = Pilot("p1");
  data.nextPlayer = 2;
  const std::string whole = BackendRecords::Serialize(data);
  std::ofstream(file, std::ios::binary) << whole;
  // The child exits at once and is reaped below, which yields the id of a process that has really
  // ended. _exit keeps the child from running the test program's exit handlers.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  fs::path temporary = file;
  // Gives the file the name of a temporary left by that process, so that Load takes it for stale.
  temporary += ".tmp-" + std::to_string(dead) + "-0";
  std::ofstream(temporary, std::ios::binary) << whole.substr(0, whole.size() / 2);

  BackendRecords records(file);
  std::string error;
  ASSERT_TRUE(records.Load(&error)) << error;
  EXPECT_EQ(records.Data().players.at("p1"), Pilot("p1"));
  // A leftover temporary is no damage to the records themselves, so no copy is made.
  EXPECT_TRUE(records.Backup().empty());
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(ReadWholeFile(file), whole);
}

TEST(BackendRecordsTest, AFileThatCannotBeReadStopsTheStart) {
  testing::TempFolder folder;
  const fs::path file = folder / "records.json";
  // A directory passes the existence check in Load and then fails the read, which unlike bad
  // contents must make Load return false.
  fs::create_directory(file);  // there, but no file to read
  BackendRecords records(file);
  std::string error;
  EXPECT_FALSE(records.Load(&error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(file));
}

}  // namespace
}  // namespace cv
