#pragma once
// The local game backend's records in one SQLite database (--records
// FILE.db): accounts with what their login snapshot shows, and every match
// from its formation to its end, so that a restart still answers the match
// server for it. The schema, and its migrations, are in records_store.cpp.
//
// Every request that changes anything is one transaction (Write): it
// commits whole or not at all, and the caller answers success only once it
// has. The database is locked for this process: a second backend on the
// file is refused (Locked). A JSON records file of the earlier backend
// beside the database (FILE.json for FILE.db) is read into a new database
// once and then renamed FILE.json.imported.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/sqlite_database.h"
#include "tools/backend/backend_records.h"

namespace cv {

// A match the matchmaking formed: its roster (protos::MatchInfo, serialised)
// and, once "endMatch" booked it, the answer given (protos::EndMatchResponse).
struct StoredMatch {
  std::string id;
  std::int64_t number = 0;
  std::int64_t formedAt = 0;  // unix seconds
  std::string roster;
  std::optional<std::string> answer;
  std::int64_t endedAt = 0;
};

// A player's place in a league when its period closes: the xp the period gave.
struct LeagueStanding {
  std::string id;
  std::int32_t leagueIndex = 0;
  std::int64_t gain = 0;
};

// One line of a leaderboard.
struct BoardEntry {
  std::string id;
  std::string name;
  std::string flagId;
  std::int64_t xp = 0;
  std::int64_t position = 0;
};

class RecordsStore {
 public:
  // The leaderboards, by experience: every player, a country's, a league's.
  enum class Board { Global, Regional, League };
  enum class OpenStatus { Opened, Locked, Failed };
  static constexpr int kSchemaVersion = 5;
  // The done requests kept for each player, the latest first.
  static constexpr int kDoneRequestsKept = 32;

  // What a transaction sees and changes. Only valid inside Write or Read.
  class Records {
   public:
    explicit Records(SqliteDatabase& db) : db_(db) {}
    std::optional<PlayerRecord> Player(const std::string& id);
    // Inserts or replaces the account with its consumables and lootboxes.
    void PutPlayer(const PlayerRecord& record);
    std::int64_t PlayerCount();
    // The counter's next value, which is then used up ("player", "match", "lootbox").
    std::int64_t Take(const std::string& counter);
    std::optional<StoredMatch> Match(const std::string& id);
    void PutMatch(const StoredMatch& match, const std::vector<std::string>& humans);
    void EndMatch(const std::string& id, const std::string& answer, std::int64_t endedAt);
    // The latest matches with this player on their roster, newest first.
    std::vector<StoredMatch> MatchesOf(const std::string& playerId, int limit);
    // The first `limit` of a board (`filter`: the country or the league index), from its index.
    std::vector<BoardEntry> Leaders(Board board, const std::string& filter, int limit);
    // The player a provider's account is linked to, or empty.
    std::string LinkedPlayer(const std::string& provider, const std::string& userId);
    void Link(const std::string& provider, const std::string& userId, const std::string& playerId);
    // The hash of a token issued by a recovery and not used yet, or empty.
    std::string PendingToken(const std::string& playerId);
    // Replaces the player's pending token ("" drops it).
    void SetPendingToken(const std::string& playerId, const std::string& tokenSha256);
    // A value of the meta table ("league_closed"), if set.
    std::optional<std::int64_t> Meta(const std::string& key);
    void SetMeta(const std::string& key, std::int64_t value);
    // Every player by league, the most gained in the open period first.
    std::vector<LeagueStanding> LeagueStandings();
    // The player's league after a period closed, its soft reward booked, a new period begun.
    void BookLeagueResult(const std::string& playerId, std::int32_t leagueIndex, std::int64_t rewardSoft);
    // The answer given to a request the player made before (`key`: what identifies it), if any.
    std::optional<std::string> DoneRequest(const std::string& playerId, const std::string& key);
    void PutDoneRequest(const std::string& playerId, const std::string& key, const std::string& route,
                        const std::string& answer, std::int64_t doneAt);
    // A player's place on a board, 1 for the first.
    std::int64_t PositionOf(Board board, const std::string& filter, std::int64_t xp, const std::string& id);
    // The transaction's database, for the tables a route family keeps to itself (the clans).
    SqliteDatabase& Database() { return db_; }

   private:
    void SetCounter(const std::string& counter, std::int64_t next);
    friend class RecordsStore;
    SqliteDatabase& db_;
  };

  RecordsStore() = default;
  ~RecordsStore();

  // Opens (or makes) the database, brings its schema up to date and imports the JSON file beside it.
  bool Open(const std::filesystem::path& file, OpenStatus& status, std::string* error);
  void Close();
  const std::filesystem::path& File() const { return file_; }
  // The JSON records file read into this database when it was made, if one was.
  const std::filesystem::path& Imported() const { return imported_; }

  // One transaction: committed when `change` returns true, rolled back when it
  // returns false or throws. False (with `error`) unless it committed.
  bool Write(const std::function<bool(Records&)>& change, std::string* error = nullptr);
  // A read-only look, one snapshot.
  bool Read(const std::function<void(Records&)>& look, std::string* error = nullptr);

  static std::filesystem::path JsonBeside(const std::filesystem::path& file);

 private:
  void Migrate();
  void Import(const std::filesystem::path& json);

  std::filesystem::path file_;
  std::filesystem::path imported_;
  std::mutex mutex_;
  std::unique_ptr<SqliteDatabase> db_;
};

}  // namespace cv
