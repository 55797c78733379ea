#pragma once
// An account of the local game backend (PlayerRecord): what the login
// snapshot shows (balances, experience, battles, lootboxes, consumables, the
// selected aircraft) and the digest of its token, never the token. The
// records live in SQLite (records_store.h); BackendRecords reads (and
// writes) the JSON records file of the earlier backend, which the store
// imports once:
//
//   {"version": 1, "nextPlayer": 3, "nextMatch": 2, "nextLootbox": 1,
//    "players": {"p1": {"name": "Pilot 1", "tokenSha256": "<64 hex>", "xp": 0,
//                       "soft": 500, "hard": 25, "wins": 0, "losses": 0,
//                       "energy": 4, "energyRechargeStartedAt": 1767225900,
//                       "aircraftId": "aircraft_a", "createdAt": 1767225600,
//                       "consumables": {"flare": 5},
//                       "lootboxes": [{"id": "lb-1", "quality": "Bronze"}]}}}
//
// A file that does not read as records, or entries that do not, are logged
// and left out; the file as it was is first copied aside (FILE.bad-UNIXTIME),
// so the next write never takes anything away unseen.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cv {

struct OwnedLootbox {
  std::string id;
  std::string quality;
  // Unix seconds its delivery is done; 0 until it is started.
  std::int64_t readyAt = 0;
  bool operator==(const OwnedLootbox&) const = default;
};

// An aircraft owned, with the level of each part bought beyond the first.
struct OwnedAircraft {
  std::string aircraftId;
  std::map<std::string, std::int32_t> upgrades;
  bool operator==(const OwnedAircraft&) const = default;
};

// A decal owned (one of each catalogue id), placed on one aircraft.
struct OwnedDecal {
  std::string decalId;
  std::string aircraftId;
  bool selected = false;
  std::int64_t createdAt = 0;
  std::int64_t updatedAt = 0;
  bool operator==(const OwnedDecal&) const = default;
};

// A paint job owned for one aircraft; at most one of an aircraft's is selected.
struct OwnedPaintJob {
  std::string paintJobId;
  std::string aircraftId;
  bool selected = false;
  bool operator==(const OwnedPaintJob&) const = default;
};

// Something bought that arrives later (an upgrade level): its id and when it is ready.
struct PendingItem {
  std::string itemId;
  std::string itemType;
  std::int64_t createdAt = 0;
  std::int64_t deliverSeconds = 0;
  bool operator==(const PendingItem&) const = default;
};

// One daily quest of a player.
struct PlayerQuest {
  std::string questId;
  std::string templateId;
  std::int32_t score = 0;
  std::int32_t target = 0;
  std::string difficulty;
  bool claimed = false;
  std::int64_t expiresAt = 0;  // unix seconds
  bool operator==(const PlayerQuest&) const = default;
};

// Whether the device has had the player's last league result.
enum class LeagueResultState : std::int32_t { None = 0, Unseen = 1, Seen = 2 };

struct PlayerRecord {
  std::string id;
  std::string name;
  std::string tokenSha256;
  std::int64_t xp = 0;
  std::int64_t soft = 0;
  std::int64_t hard = 0;
  std::int32_t wins = 0;
  std::int32_t losses = 0;
  std::int64_t energy = 0;
  // Unix seconds the free recharge of the next charge began; 0 while none runs.
  std::int64_t energyRechargeStartedAt = 0;
  std::string aircraftId;
  std::int64_t createdAt = 0;
  std::map<std::string, std::int32_t> consumables;
  std::vector<OwnedLootbox> lootboxes;
  // The purchase tier: the highest tier of an aircraft bought, at least 1.
  std::int32_t tier = 1;
  std::int32_t nameChanges = 0;
  // The UTC day (days since the epoch) the daily free item was last claimed; 0 for never.
  std::int64_t freeItemClaimedDay = 0;
  std::string flagId;
  // Onboarding step name to its state, as the device last sent it.
  std::map<std::string, std::int32_t> onboarding;
  std::vector<PlayerQuest> quests;
  // The quest chest: points gathered, chests opened.
  std::int32_t questPoints = 0;
  std::int32_t questCycle = 0;
  std::int32_t leagueIndex = 0;
  // The league's standing: the xp held when the open period began, and the
  // result of the last period closed for the player.
  std::int64_t leagueStartXp = 0;
  std::int32_t leaguePreviousIndex = 0;
  LeagueResultState leagueResult = LeagueResultState::None;
  // The soft currency the result gave (booked with it).
  std::int64_t leagueRewardSoft = 0;
  // Every aircraft owned; `aircraftId` is the selected one. Empty in a record
  // of the JSON file, where the selected one is the only one.
  std::vector<OwnedAircraft> aircraft;
  std::vector<OwnedDecal> decals;
  std::vector<OwnedPaintJob> paintJobs;
  std::vector<PendingItem> deliveries;
  bool operator==(const PlayerRecord&) const = default;

  OwnedAircraft* Aircraft(const std::string& catalogueId);
};

struct BackendRecordsData {
  std::int64_t nextPlayer = 1;
  std::int64_t nextMatch = 1;
  std::int64_t nextLootbox = 1;
  std::map<std::string, PlayerRecord> players;
};

class BackendRecords {
 public:
  explicit BackendRecords(std::filesystem::path file) : file_(std::move(file)) {}

  // An absent file is no records. False (with `error`) only when the file is
  // there but can be neither read nor copied aside: starting then would
  // overwrite records nobody has seen.
  bool Load(std::string* error);
  // The whole records, atomically; false (logged, `error` filled) when the
  // write failed, the old file then untouched.
  bool Save(std::string* error = nullptr) const;

  BackendRecordsData& Data() { return data_; }
  const BackendRecordsData& Data() const { return data_; }
  const std::filesystem::path& File() const { return file_; }
  // Where the unreadable file was copied by the last Load; empty when none was.
  const std::filesystem::path& Backup() const { return backup_; }

  static std::string Serialize(const BackendRecordsData& data);

 private:
  std::filesystem::path file_;
  std::filesystem::path backup_;
  BackendRecordsData data_;
};

}  // namespace cv
