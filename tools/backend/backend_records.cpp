/*
 * Reads and writes the JSON file of player records. Load takes the whole text, checks the root,
 * turns each player entry into a PlayerRecord through ReadPlayer and raises the id counters past
 * the ids it kept. Anything that does not fit is collected as a problem rather than ending the
 * read, and one problem is enough to have the original text copied aside before Load succeeds.
 * Save goes the other way, through Serialize and an atomic write. Call Load first: Save writes
 * whatever is in memory over the file.
 */
#include "tools/backend/backend_records.h"

#include <chrono>
#include <limits>
#include <optional>
#include <system_error>

#include "shell/log/logger.h"
#include "platform/files/atomic_file.h"
#include "platform/files/json.h"

namespace cv {

namespace {

constexpr int kVersion = 1;
// Far above any balance, and far enough below the type's end that a match's gains never overflow it.
constexpr std::int64_t kMaxAmount = std::int64_t{1} << 62;

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A whole number of at least `min` under `key`, or none.
std::optional<std::int64_t> Whole(const Json& object, const char* key, std::int64_t min = 0,
                                  std::int64_t max = std::numeric_limits<std::int64_t>::max()) {
  // An unsigned number past the int64 range turns negative in the conversion and so fails `min`,
  // which no caller here sets below 0. A fraction such as 5.0 is not an integer to the parser and
  // gives none.
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  const std::int64_t value = it->get<std::int64_t>();
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<std::string> Text(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// SHA-256 as text is 32 bytes of two hex digits each, hence 64. Upper-case digits are refused, so
// a digest has one spelling and can be compared as a plain string.
bool IsDigest(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The entry as a record, or the reason it is not one.
std::optional<PlayerRecord> ReadPlayer(const std::string& id, const Json& entry, std::string& why) {
  // All or nothing: the first fault found fills `why` and drops the whole entry, so a record that
  // comes back has no half-read members. `why` is left alone on success.
  if (!entry.is_object()) {
    why = "not an object";
    return std::nullopt;
  }
  PlayerRecord record;
  record.id = id;
  const auto name = Text(entry, "name");
  const auto token = Text(entry, "tokenSha256");
  const auto aircraft = Text(entry, "aircraftId");
  const auto xp = Whole(entry, "xp", 0, kMaxAmount);
  const auto soft = Whole(entry, "soft", 0, kMaxAmount);
  const auto hard = Whole(entry, "hard", 0, kMaxAmount);
  // Capped at the int32 range, so the casts into the record below lose nothing.
  const auto wins = Whole(entry, "wins", 0, std::numeric_limits<std::int32_t>::max());
  const auto losses = Whole(entry, "losses", 0, std::numeric_limits<std::int32_t>::max());
  const auto energy = Whole(entry, "energy", 0, kMaxAmount);
  const auto created = Whole(entry, "createdAt");
  if (!name || !token || !IsDigest(*token) || !aircraft || !xp || !soft || !hard || !wins || !losses || !energy ||
      !created) {
    why = "a member is missing or out of range";
    return std::nullopt;
  }
  record.name = *name;
  record.tokenSha256 = *token;
  record.aircraftId = *aircraft;
  record.xp = *xp;
  record.soft = *soft;
  record.hard = *hard;
  record.wins = static_cast<std::int32_t>(*wins);
  record.losses = static_cast<std::int32_t>(*losses);
  record.energy = *energy;
  // Absent in records written before the fuel was booked: no recharge runs.
  if (entry.contains("energyRechargeStartedAt")) {
    // Absent and malformed differ: without the key the start stays 0, but a key holding a string
    // or a negative number refuses the record.
    const auto started = Whole(entry, "energyRechargeStartedAt");
    if (!started) {
      why = "its recharge start is not a time";
      return std::nullopt;
    }
    record.energyRechargeStartedAt = *started;
  }
  record.createdAt = *created;
  const auto consumables = entry.find("consumables");
  if (consumables == entry.end() || !consumables->is_object()) {
    why = "its consumables are not an object";
    return std::nullopt;
  }
  for (auto it = consumables->begin(); it != consumables->end(); ++it) {
    // The range is tested on the 64-bit value, before the narrower read below: 4294967297 read
    // straight into 32 bits would pass as 1.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
        it->get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
      why = "the amount of " + it.key() + " is not a count";
      return std::nullopt;
    }
    record.consumables[it.key()] = it->get<std::int32_t>();
  }
  const auto lootboxes = entry.find("lootboxes");
  if (lootboxes == entry.end() || !lootboxes->is_array()) {
    why = "its lootboxes are not a list";
    return std::nullopt;
  }
  for (const Json& box : *lootboxes) {
    const auto boxId = box.is_object() ? Text(box, "id") : std::nullopt;
    const auto quality = box.is_object() ? Text(box, "quality") : std::nullopt;
    if (!boxId || !quality) {
      why = "a lootbox lacks its id or quality";
      return std::nullopt;
    }
    // Only id and quality are in this format; readyAt keeps its default of 0, a delivery not
    // started.
    record.lootboxes.push_back({*boxId, *quality});
  }
  return record;
}

}  // namespace

// Writes the members ReadPlayer requires, under the same keys, so a change to one needs the other.
// Fields of PlayerRecord outside this format, such as tier, quests or decals, are not written and
// come back at their defaults.
std::string BackendRecords::Serialize(const BackendRecordsData& data) {
  Json players = Json::object();
  for (const auto& [id, p] : data.players) {
    Json boxes = Json::array();
    for (const OwnedLootbox& box : p.lootboxes) boxes.push_back({{"id", box.id}, {"quality", box.quality}});
    Json consumables = Json::object();
    for (const auto& [item, amount] : p.consumables) consumables[item] = amount;
    players[id] = {{"name", p.name},       {"tokenSha256", p.tokenSha256}, {"xp", p.xp},
                   {"soft", p.soft},       {"hard", p.hard},               {"wins", p.wins},
                   {"losses", p.losses},   {"energy", p.energy},           {"aircraftId", p.aircraftId},
                   {"energyRechargeStartedAt", p.energyRechargeStartedAt},
                   {"createdAt", p.createdAt}, {"consumables", consumables}, {"lootboxes", boxes}};
  }
  const Json root = {{"version", kVersion},
                     {"nextPlayer", data.nextPlayer},
                     {"nextMatch", data.nextMatch},
                     {"nextLootbox", data.nextLootbox},
                     {"players", players}};
  return root.dump(2) + "\n";
}

bool BackendRecords::Load(std::string* error) {
  // Starts from defaults, so a second Load mixes nothing of the first into its result, and a file
  // refused as a whole leaves no players and all counters at 1.
  data_ = {};
  backup_.clear();
  std::error_code exists;
  if (!std::filesystem::exists(file_, exists)) return true;
  RemoveStaleTemporaries(file_);
  std::string readError;
  const std::optional<std::string> text = ReadWholeFile(file_, &readError);
  if (!text) {
    if (error) *error = "cannot read the records file " + file_.string() + ": " + readError;
    return false;
  }

  std::vector<std::string> problems;
  // With exceptions switched off, broken JSON gives a discarded value, which is no object and so
  // falls into the first branch below.
  const Json root = Json::parse(*text, nullptr, false);
  // A missing version becomes 0, which never equals kVersion. The check for "players" has to come
  // before the indexing, as a const object must not be indexed by a key it lacks.
  if (!root.is_object() || Whole(root, "version").value_or(0) != kVersion || !root.contains("players") ||
      !root["players"].is_object()) {
    problems.push_back("the file is not a records file of version 1");
  } else {
    // A valid counter is at least 1, so 0 is free to mark one that is missing or malformed. It is
    // reported as a problem and then lifted to 1 below.
    data_.nextPlayer = Whole(root, "nextPlayer", 1).value_or(0);
    data_.nextMatch = Whole(root, "nextMatch", 1).value_or(0);
    data_.nextLootbox = Whole(root, "nextLootbox", 1).value_or(0);
    if (data_.nextPlayer == 0 || data_.nextMatch == 0 || data_.nextLootbox == 0) problems.push_back("a counter is not a count");
    const Json& players = root["players"];
    for (auto it = players.begin(); it != players.end(); ++it) {
      std::string why;
      if (auto record = ReadPlayer(it.key(), *it, why)) {
        data_.players.emplace(it.key(), std::move(*record));
      } else {
        // Only this player is lost; the loop goes on with the others.
        problems.push_back("player " + it.key() + ": " + why);
      }
    }
    // Counters never issue an id again, even when the file's say otherwise.
    data_.nextPlayer = std::max<std::int64_t>(data_.nextPlayer, 1);
    data_.nextMatch = std::max<std::int64_t>(data_.nextMatch, 1);
    data_.nextLootbox = std::max<std::int64_t>(data_.nextLootbox, 1);
    for (const auto& [id, record] : data_.players) {
      // Only ids of the form p<digits> count: "p12" lifts nextPlayer to at least 13, while "p" or
      // "pilot" is passed over. The length limit leaves at most 16 digits, which std::stoll can
      // always hold; the limit for lootboxes leaves 17.
      if (id.size() > 1 && id[0] == 'p' && id.find_first_not_of("0123456789", 1) == std::string::npos && id.size() < 18)
        data_.nextPlayer = std::max<std::int64_t>(data_.nextPlayer, std::stoll(id.substr(1)) + 1);
      for (const OwnedLootbox& box : record.lootboxes)
        if (box.id.rfind("lb-", 0) == 0 && box.id.size() > 3 && box.id.size() < 21 &&
            box.id.find_first_not_of("0123456789", 3) == std::string::npos)
          data_.nextLootbox = std::max<std::int64_t>(data_.nextLootbox, std::stoll(box.id.substr(3)) + 1);
    }
  }
  if (problems.empty()) return true;

  // Keep the file as it was before anything replaces it.
  backup_ = file_;
  // Appends to the file name itself, where /= would start a new path level: records.json becomes
  // records.json.bad-1767225600 in the same folder.
  backup_ += ".bad-" + std::to_string(NowSeconds());
  std::string backupError;
  // The copy takes the text already read, not a second read of the file, and is readable by its
  // owner alone because it holds the token digests too.
  if (!WriteFileAtomic(backup_, *text, &backupError, 0600)) {
    if (error) *error = "cannot keep the unreadable records file aside as " + backup_.string() + ": " + backupError;
    // Backup() names a copy that exists, so a failed one is forgotten. Returning false keeps the
    // caller from going on to a Save that would replace the only original.
    backup_.clear();
    return false;
  }
  for (const std::string& problem : problems)
    Logger::Error("[BackendRecords] {0}: {1}; left out", file_.string(), problem);
  Logger::Error("[BackendRecords] The records file as it was is kept as {0}; {1} players read", backup_.string(),
                static_cast<std::int64_t>(data_.players.size()));
  return true;
}

// A failure is logged even when the caller passes no `error`; the records in memory stay as they
// are, so Save can be tried again.
bool BackendRecords::Save(std::string* error) const {
  std::string writeError;
  if (WriteFileAtomic(file_, Serialize(data_), &writeError, 0600)) return true;
  Logger::Error("[BackendRecords] Cannot write {0}: {1}", file_.string(), writeError);
  if (error) *error = writeError;
  return false;
}

// Null when the aircraft is not among `aircraft`, which includes the selected one of a record read
// from JSON, as ReadPlayer leaves that list empty. The pointer goes into the vector: adding or
// removing an aircraft may invalidate it.
OwnedAircraft* PlayerRecord::Aircraft(const std::string& catalogueId) {
  for (OwnedAircraft& owned : aircraft)
    if (owned.aircraftId == catalogueId) return &owned;
  return nullptr;
}

}  // namespace cv
