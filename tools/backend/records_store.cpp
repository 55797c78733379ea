/*
 * Keeps the backend's accounts, matches, league standings and answered requests in one SQLite
 * database. Open brings the schema up to date and, for a new database, takes over the players of a
 * JSON file beside it. After that, work goes through Write or Read, which hold the mutex, open a
 * transaction and hand the caller's function a Records view. The methods of Records turn structs
 * into rows and back and do not commit by themselves, so several calls in one Write are kept or
 * dropped together.
 */
#include "tools/backend/records_store.h"

#include <algorithm>
#include <system_error>

#include "shell/log/logger.h"
#include "platform/core/console.h"
#include "platform/files/json.h"

namespace cv {

namespace {

// The schema, one step per version: a database at version N runs the steps
// after N, each in the transaction that also sets the version row.
//
//   meta         key -> value: "schema" (the version), "next_player", "next_match", "next_lootbox"
//   players      one row per account; the token only as its SHA-256 digest
//   consumables  (player, item) -> amount
//   lootboxes    id -> owner, quality, when its delivery is done (0: not started)
//   matches      id -> number, formation time, roster (protos::MatchInfo); the answer of "endMatch" once booked
//   match_seats  (match, player) for the humans of each roster
//   aircraft     (player, aircraft) -> the part levels bought (JSON object); players.aircraft_id is the selected one
//   decals       (player, decal) -> the aircraft it is on, selected, times
//   paint_jobs   (player, paint job, aircraft) -> selected
//   deliveries   (player, item) -> type, when bought, seconds until ready
//   provider_links (provider, its user id) -> the player it recovers
//   quests       (player, quest) -> template, score, target, difficulty, claimed, expiry
//   clans        id -> name (unique whatever its case), tag, description, language, joining, badge, honor, league
//   clan_members player -> the one clan, role index, when joined
//   clan_applications (clan, player) -> message, when applied
//   clan_wars    id -> start, end, reward quality, when settled (0: not yet); clan_war_sides one row per clan of it
//   clan_war_scores (war, player) -> the player's clan, score; clan_war_claims (war, player) -> claimed
//   done_requests (player, request) -> the route and the answer given, the latest few of each player
//   meta "league_closed": the last league period whose promotions are booked
const char* const kSchemaSteps[] = {
    // 1
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE players (id TEXT PRIMARY KEY, name TEXT NOT NULL, token_sha256 TEXT NOT NULL,"
    "  xp INTEGER NOT NULL, soft INTEGER NOT NULL, hard INTEGER NOT NULL, wins INTEGER NOT NULL,"
    "  losses INTEGER NOT NULL, energy INTEGER NOT NULL, energy_recharge_started_at INTEGER NOT NULL,"
    "  aircraft_id TEXT NOT NULL, created_at INTEGER NOT NULL);"
    "CREATE TABLE consumables (player_id TEXT NOT NULL, item_id TEXT NOT NULL, amount INTEGER NOT NULL,"
    "  PRIMARY KEY (player_id, item_id)) WITHOUT ROWID;"
    "CREATE TABLE lootboxes (id TEXT PRIMARY KEY, player_id TEXT NOT NULL, quality TEXT NOT NULL,"
    "  position INTEGER NOT NULL);"
    "CREATE INDEX lootboxes_of_player ON lootboxes (player_id, position);"
    "CREATE TABLE matches (id TEXT PRIMARY KEY, number INTEGER NOT NULL, formed_at INTEGER NOT NULL,"
    "  roster BLOB NOT NULL, answer BLOB, ended_at INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE match_seats (player_id TEXT NOT NULL, match_number INTEGER NOT NULL, match_id TEXT NOT NULL,"
    "  PRIMARY KEY (player_id, match_number)) WITHOUT ROWID;",
    // 2: what a player buys and equips
    "ALTER TABLE players ADD COLUMN tier INTEGER NOT NULL DEFAULT 1;"
    "ALTER TABLE players ADD COLUMN name_changes INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE players ADD COLUMN free_item_claimed_day INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE players ADD COLUMN flag_id TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE players ADD COLUMN onboarding TEXT NOT NULL DEFAULT '{}';"
    "ALTER TABLE players ADD COLUMN quest_points INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE players ADD COLUMN league_index INTEGER NOT NULL DEFAULT 0;"
    "CREATE INDEX players_by_xp ON players (xp DESC, id);"
    "CREATE TABLE provider_links (provider TEXT NOT NULL, provider_user_id TEXT NOT NULL, player_id TEXT NOT NULL,"
    "  PRIMARY KEY (provider, provider_user_id)) WITHOUT ROWID;"
    "CREATE INDEX players_by_flag_xp ON players (flag_id, xp DESC, id);"
    "CREATE INDEX players_by_league_xp ON players (league_index, xp DESC, id);"
    "ALTER TABLE players ADD COLUMN quest_cycle INTEGER NOT NULL DEFAULT 0;"
    "CREATE TABLE quests (player_id TEXT NOT NULL, quest_id TEXT NOT NULL, template_id TEXT NOT NULL,"
    "  score INTEGER NOT NULL, target INTEGER NOT NULL, difficulty TEXT NOT NULL, claimed INTEGER NOT NULL,"
    "  expires_at INTEGER NOT NULL, PRIMARY KEY (player_id, quest_id)) WITHOUT ROWID;"
    "ALTER TABLE lootboxes ADD COLUMN ready_at INTEGER NOT NULL DEFAULT 0;"
    "CREATE TABLE aircraft (player_id TEXT NOT NULL, aircraft_id TEXT NOT NULL, upgrades TEXT NOT NULL,"
    "  PRIMARY KEY (player_id, aircraft_id)) WITHOUT ROWID;"
    "INSERT INTO aircraft (player_id, aircraft_id, upgrades) SELECT id, aircraft_id, '{}' FROM players;"
    "CREATE TABLE decals (player_id TEXT NOT NULL, decal_id TEXT NOT NULL, aircraft_id TEXT NOT NULL,"
    "  selected INTEGER NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,"
    "  PRIMARY KEY (player_id, decal_id)) WITHOUT ROWID;"
    "CREATE TABLE paint_jobs (player_id TEXT NOT NULL, paint_job_id TEXT NOT NULL, aircraft_id TEXT NOT NULL,"
    "  selected INTEGER NOT NULL, PRIMARY KEY (player_id, paint_job_id, aircraft_id)) WITHOUT ROWID;"
    "CREATE TABLE deliveries (player_id TEXT NOT NULL, item_id TEXT NOT NULL, item_type TEXT NOT NULL,"
    "  created_at INTEGER NOT NULL, deliver_seconds INTEGER NOT NULL, PRIMARY KEY (player_id, item_id)) WITHOUT ROWID;",
    // 3: clans and their wars
    "CREATE TABLE clans (id TEXT PRIMARY KEY, name TEXT NOT NULL, tag TEXT NOT NULL, description TEXT NOT NULL,"
    "  language TEXT NOT NULL, auto_join INTEGER NOT NULL, allow_application INTEGER NOT NULL,"
    "  badge_shape TEXT NOT NULL, badge_color TEXT NOT NULL, badge_symbol TEXT NOT NULL, has_badge INTEGER NOT NULL,"
    "  honor INTEGER NOT NULL, league TEXT NOT NULL, created_at INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX clans_by_name ON clans (name COLLATE NOCASE);"
    "CREATE INDEX clans_by_honor ON clans (honor DESC, id);"
    "CREATE TABLE clan_members (player_id TEXT PRIMARY KEY, clan_id TEXT NOT NULL, role_index INTEGER NOT NULL,"
    "  joined_at INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE INDEX clan_members_of_clan ON clan_members (clan_id, role_index DESC, joined_at);"
    "CREATE TABLE clan_applications (clan_id TEXT NOT NULL, player_id TEXT NOT NULL, message TEXT NOT NULL,"
    "  applied_at INTEGER NOT NULL, PRIMARY KEY (clan_id, player_id)) WITHOUT ROWID;"
    "CREATE INDEX clan_applications_of_player ON clan_applications (player_id);"
    "CREATE TABLE clan_wars (id INTEGER PRIMARY KEY, starts_at INTEGER NOT NULL, ends_at INTEGER NOT NULL,"
    "  reward_level TEXT NOT NULL, settled_at INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE clan_war_sides (clan_id TEXT NOT NULL, war_id INTEGER NOT NULL, opponent_id TEXT NOT NULL,"
    "  starting_honor INTEGER NOT NULL, score INTEGER NOT NULL DEFAULT 0, result TEXT NOT NULL DEFAULT '',"
    "  reward_count INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (clan_id, war_id)) WITHOUT ROWID;"
    "CREATE TABLE clan_war_scores (war_id INTEGER NOT NULL, player_id TEXT NOT NULL, clan_id TEXT NOT NULL,"
    "  score INTEGER NOT NULL, PRIMARY KEY (war_id, player_id)) WITHOUT ROWID;"
    "CREATE TABLE clan_war_claims (war_id INTEGER NOT NULL, player_id TEXT NOT NULL, clan_id TEXT NOT NULL,"
    "  claimed INTEGER NOT NULL, PRIMARY KEY (war_id, player_id)) WITHOUT ROWID;",
    // 4: purchases answered once
    "CREATE TABLE done_requests (player_id TEXT NOT NULL, request_key TEXT NOT NULL, route TEXT NOT NULL,"
    "  answer BLOB NOT NULL, done_at INTEGER NOT NULL, PRIMARY KEY (player_id, request_key));"
    // the league periods: each player's xp when the open one began, the last result
    "ALTER TABLE players ADD COLUMN league_start_xp INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE players ADD COLUMN league_previous_index INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE players ADD COLUMN league_result INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE players ADD COLUMN league_reward_soft INTEGER NOT NULL DEFAULT 0;"
    "UPDATE players SET league_start_xp = xp;",
    // 5: a recovery's token, valid beside the player's own until first used
    "CREATE TABLE pending_tokens (player_id TEXT PRIMARY KEY, token_sha256 TEXT NOT NULL) WITHOUT ROWID;",
};
// Counts the schema steps from the array itself, one entry per version; adjacent string pieces
// without a comma between them form a single step.
constexpr int kSteps = static_cast<int>(sizeof kSchemaSteps / sizeof kSchemaSteps[0]);
// A step added without raising kSchemaVersion, or the reverse, does not compile.
static_assert(kSteps == RecordsStore::kSchemaVersion);

// The steps as one JSON object for the onboarding column. An empty map gives "{}", the same text
// as the column's default.
std::string OnboardingText(const std::map<std::string, std::int32_t>& steps) {
  Json object = Json::object();
  for (const auto& [step, value] : steps) object[step] = value;
  return object.dump();
}

// Reads columns by position, so the selects in Match and MatchesOf must keep the order id, number,
// formed_at, roster, answer, ended_at.
StoredMatch MatchRow(const SqliteStatement& row) {
  StoredMatch match;
  match.id = row.Text(0);
  match.number = row.Int(1);
  match.formedAt = row.Int(2);
  match.roster = row.Text(3);
  // A null answer leaves the optional empty, which tells a match not booked yet from one booked
  // with an empty answer.
  if (!row.IsNull(4)) match.answer = row.Text(4);
  match.endedAt = row.Int(5);
  return match;
}

}  // namespace

// Gathers the account from its own row and then from one table per list. The result is complete,
// which matters because PutPlayer replaces all of these lists with what the record holds.
std::optional<PlayerRecord> RecordsStore::Records::Player(const std::string& id) {
  SqliteStatement& row = db_.Prepare(
      "SELECT name, token_sha256, xp, soft, hard, wins, losses, energy, energy_recharge_started_at, aircraft_id,"
      " created_at, tier, name_changes, free_item_claimed_day, flag_id, onboarding,"
      " quest_points, quest_cycle, league_index, league_start_xp, league_previous_index, league_result,"
      " league_reward_soft FROM players WHERE id = ?");
  row.Bind(1, id);
  // Without an account row the other tables are not looked at.
  if (!row.Step()) return std::nullopt;
  PlayerRecord record;
  record.id = id;
  record.name = row.Text(0);
  record.tokenSha256 = row.Text(1);
  record.xp = row.Int(2);
  record.soft = row.Int(3);
  record.hard = row.Int(4);
  record.wins = static_cast<std::int32_t>(row.Int(5));
  record.losses = static_cast<std::int32_t>(row.Int(6));
  record.energy = row.Int(7);
  record.energyRechargeStartedAt = row.Int(8);
  record.aircraftId = row.Text(9);
  record.createdAt = row.Int(10);
  record.tier = static_cast<std::int32_t>(row.Int(11));
  record.nameChanges = static_cast<std::int32_t>(row.Int(12));
  record.freeItemClaimedDay = row.Int(13);
  record.flagId = row.Text(14);
  // The last argument turns off exceptions: text that is not valid JSON gives a discarded value,
  // which is no object, so the steps stay empty and the account still loads. Values that are not
  // integers are passed over.
  const Json steps = Json::parse(row.Text(15), nullptr, false);
  if (steps.is_object())
    for (auto it = steps.begin(); it != steps.end(); ++it)
      if (it->is_number_integer()) record.onboarding[it.key()] = it->get<std::int32_t>();
  record.questPoints = static_cast<std::int32_t>(row.Int(16));
  record.questCycle = static_cast<std::int32_t>(row.Int(17));
  record.leagueIndex = static_cast<std::int32_t>(row.Int(18));
  record.leagueStartXp = row.Int(19);
  record.leaguePreviousIndex = static_cast<std::int32_t>(row.Int(20));
  // The enum is stored as its number. BookLeagueResult writes the value 1 directly in its SQL, so
  // the numbering must not shift.
  record.leagueResult = static_cast<LeagueResultState>(row.Int(21));
  record.leagueRewardSoft = row.Int(22);
  // This select was stepped to its one row and would stay active, so it is reset by hand; the list
  // selects below are stepped until no row is left.
  row.Reset();
  SqliteStatement& items = db_.Prepare("SELECT item_id, amount FROM consumables WHERE player_id = ?");
  items.Bind(1, id);
  while (items.Step()) record.consumables[items.Text(0)] = static_cast<std::int32_t>(items.Int(1));
  // Restores the order in which PutPlayer numbered the boxes.
  SqliteStatement& boxes = db_.Prepare("SELECT id, quality, ready_at FROM lootboxes WHERE player_id = ? ORDER BY position");
  boxes.Bind(1, id);
  while (boxes.Step()) record.lootboxes.push_back({boxes.Text(0), boxes.Text(1), boxes.Int(2)});
  SqliteStatement& planes = db_.Prepare("SELECT aircraft_id, upgrades FROM aircraft WHERE player_id = ?");
  planes.Bind(1, id);
  while (planes.Step()) {
    OwnedAircraft owned{planes.Text(0), {}};
    // The same lenient reading as for the onboarding steps: an unreadable text leaves the aircraft
    // owned, with no upgrades.
    const Json levels = Json::parse(planes.Text(1), nullptr, false);
    if (levels.is_object())
      for (auto it = levels.begin(); it != levels.end(); ++it)
        if (it->is_number_integer()) owned.upgrades[it.key()] = it->get<std::int32_t>();
    record.aircraft.push_back(std::move(owned));
  }
  // The decal changed longest ago comes first, and the id settles equal times so that the order is
  // the same on each load.
  SqliteStatement& decals = db_.Prepare(
      "SELECT decal_id, aircraft_id, selected, created_at, updated_at FROM decals WHERE player_id = ?"
      " ORDER BY updated_at, decal_id");
  decals.Bind(1, id);
  while (decals.Step())
    record.decals.push_back({decals.Text(0), decals.Text(1), decals.Int(2) != 0, decals.Int(3), decals.Int(4)});
  SqliteStatement& paints =
      db_.Prepare("SELECT paint_job_id, aircraft_id, selected FROM paint_jobs WHERE player_id = ?");
  paints.Bind(1, id);
  while (paints.Step()) record.paintJobs.push_back({paints.Text(0), paints.Text(1), paints.Int(2) != 0});
  SqliteStatement& pending = db_.Prepare(
      "SELECT item_id, item_type, created_at, deliver_seconds FROM deliveries WHERE player_id = ? ORDER BY created_at");
  pending.Bind(1, id);
  while (pending.Step())
    record.deliveries.push_back({pending.Text(0), pending.Text(1), pending.Int(2), pending.Int(3)});
  // Quests of earlier days come before those of the current one. The columns follow the member
  // order of PlayerQuest, since the rows are turned into quests by brace initialisation.
  SqliteStatement& quests = db_.Prepare(
      "SELECT quest_id, template_id, score, target, difficulty, claimed, expires_at FROM quests WHERE player_id = ?"
      " ORDER BY expires_at, quest_id");
  quests.Bind(1, id);
  while (quests.Step())
    record.quests.push_back({quests.Text(0), quests.Text(1), static_cast<std::int32_t>(quests.Int(2)),
                             static_cast<std::int32_t>(quests.Int(3)), quests.Text(4), quests.Int(5) != 0,
                             quests.Int(6)});
  return record;
}

// Stores the whole record: the account row is inserted or updated, and each list is deleted and
// written again. Whatever is missing from the record is therefore removed from the tables, so pass
// a record that Player loaded in full or a new one. It needs the transaction of the caller,
// because between a delete and its inserts the rows are gone.
void RecordsStore::Records::PutPlayer(const PlayerRecord& r) {
  // Numbered parameters let the insert and the update share one set of bindings. A new column must
  // be added to the column list, the values, the update, the bindings here, and the select in
  // Player.
  db_.Prepare(
         "INSERT INTO players (id, name, token_sha256, xp, soft, hard, wins, losses, energy,"
         " energy_recharge_started_at, aircraft_id, created_at, tier, name_changes, free_item_claimed_day,"
         " flag_id, onboarding, quest_points, quest_cycle, league_index, league_start_xp, league_previous_index,"
         " league_result, league_reward_soft)"
         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20,"
         " ?21, ?22, ?23, ?24)"
         " ON CONFLICT (id) DO UPDATE SET name = ?2, token_sha256 = ?3, xp = ?4, soft = ?5, hard = ?6, wins = ?7,"
         " losses = ?8, energy = ?9, energy_recharge_started_at = ?10, aircraft_id = ?11, created_at = ?12,"
         " tier = ?13, name_changes = ?14, free_item_claimed_day = ?15, flag_id = ?16, onboarding = ?17,"
         " quest_points = ?18, quest_cycle = ?19, league_index = ?20, league_start_xp = ?21,"
         " league_previous_index = ?22, league_result = ?23, league_reward_soft = ?24")
      .Bind(1, r.id)
      .Bind(2, r.name)
      .Bind(3, r.tokenSha256)
      .Bind(4, r.xp)
      .Bind(5, r.soft)
      .Bind(6, r.hard)
      .Bind(7, std::int64_t{r.wins})
      .Bind(8, std::int64_t{r.losses})
      .Bind(9, r.energy)
      .Bind(10, r.energyRechargeStartedAt)
      .Bind(11, r.aircraftId)
      .Bind(12, r.createdAt)
      .Bind(13, std::int64_t{r.tier})
      .Bind(14, std::int64_t{r.nameChanges})
      .Bind(15, r.freeItemClaimedDay)
      .Bind(16, r.flagId)
      .Bind(17, OnboardingText(r.onboarding))
      .Bind(18, std::int64_t{r.questPoints})
      .Bind(19, std::int64_t{r.questCycle})
      .Bind(20, std::int64_t{r.leagueIndex})
      .Bind(21, r.leagueStartXp)
      .Bind(22, std::int64_t{r.leaguePreviousIndex})
      .Bind(23, static_cast<std::int64_t>(r.leagueResult))
      .Bind(24, r.leagueRewardSoft)
      .Run();
  // Deleting first means an item no longer in the map leaves no row behind, without comparing old
  // and new.
  db_.Prepare("DELETE FROM consumables WHERE player_id = ?").Bind(1, r.id).Run();
  for (const auto& [item, amount] : r.consumables)
    db_.Prepare("INSERT INTO consumables (player_id, item_id, amount) VALUES (?, ?, ?)")
        .Bind(1, r.id)
        .Bind(2, item)
        .Bind(3, std::int64_t{amount})
        .Run();
  // A lootbox id is the primary key over all players, so a box id already held by another account
  // makes the insert fail, and the change with it.
  db_.Prepare("DELETE FROM lootboxes WHERE player_id = ?").Bind(1, r.id).Run();
  // Numbered from 0 in list order at each save, so removing a box leaves no gap.
  std::int64_t position = 0;
  for (const OwnedLootbox& box : r.lootboxes)
    db_.Prepare("INSERT INTO lootboxes (id, player_id, quality, position, ready_at) VALUES (?, ?, ?, ?, ?)")
        .Bind(1, box.id)
        .Bind(2, r.id)
        .Bind(3, box.quality)
        .Bind(4, position++)
        .Bind(5, box.readyAt)
        .Run();
  db_.Prepare("DELETE FROM aircraft WHERE player_id = ?").Bind(1, r.id).Run();
  // A copy, since an aircraft may be added that the record does not list. With a selected aircraft
  // and an empty list, one row is written for it with "{}" as its upgrades, and the next load
  // finds it as owned.
  std::vector<OwnedAircraft> planes = r.aircraft;
  // A record of the JSON file names only the aircraft it flies.
  if (!r.aircraftId.empty() && std::none_of(planes.begin(), planes.end(), [&](const OwnedAircraft& a) {
        return a.aircraftId == r.aircraftId;
      }))
    planes.push_back({r.aircraftId, {}});
  for (const OwnedAircraft& owned : planes) {
    // Starting from an object keeps an aircraft without upgrades at "{}" instead of "null", which
    // Player would not take as an object.
    Json levels = Json::object();
    for (const auto& [part, level] : owned.upgrades) levels[part] = level;
    db_.Prepare("INSERT INTO aircraft (player_id, aircraft_id, upgrades) VALUES (?, ?, ?)")
        .Bind(1, r.id)
        .Bind(2, owned.aircraftId)
        .Bind(3, levels.dump())
        .Run();
  }
  // One row per decal and player: the same decal id twice in the list breaks the primary key and
  // fails the save.
  db_.Prepare("DELETE FROM decals WHERE player_id = ?").Bind(1, r.id).Run();
  for (const OwnedDecal& decal : r.decals)
    db_.Prepare(
           "INSERT INTO decals (player_id, decal_id, aircraft_id, selected, created_at, updated_at)"
           " VALUES (?, ?, ?, ?, ?, ?)")
        .Bind(1, r.id)
        .Bind(2, decal.decalId)
        .Bind(3, decal.aircraftId)
        .Bind(4, std::int64_t{decal.selected ? 1 : 0})
        .Bind(5, decal.createdAt)
        .Bind(6, decal.updatedAt)
        .Run();
  // Here the key includes the aircraft, so the same paint job may be owned for several aircraft.
  db_.Prepare("DELETE FROM paint_jobs WHERE player_id = ?").Bind(1, r.id).Run();
  for (const OwnedPaintJob& paint : r.paintJobs)
    db_.Prepare("INSERT INTO paint_jobs (player_id, paint_job_id, aircraft_id, selected) VALUES (?, ?, ?, ?)")
        .Bind(1, r.id)
        .Bind(2, paint.paintJobId)
        .Bind(3, paint.aircraftId)
        .Bind(4, std::int64_t{paint.selected ? 1 : 0})
        .Run();
  // Quests dropped by the daily renewal disappear from the table here. Quest ids must be unique
  // within the record.
  db_.Prepare("DELETE FROM quests WHERE player_id = ?").Bind(1, r.id).Run();
  for (const PlayerQuest& quest : r.quests)
    db_.Prepare(
           "INSERT INTO quests (player_id, quest_id, template_id, score, target, difficulty, claimed, expires_at)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, r.id)
        .Bind(2, quest.questId)
        .Bind(3, quest.templateId)
        .Bind(4, std::int64_t{quest.score})
        .Bind(5, std::int64_t{quest.target})
        .Bind(6, quest.difficulty)
        .Bind(7, std::int64_t{quest.claimed ? 1 : 0})
        .Bind(8, quest.expiresAt)
        .Run();
  // Keyed by item, so one item can be on its way to a player only once at a time.
  db_.Prepare("DELETE FROM deliveries WHERE player_id = ?").Bind(1, r.id).Run();
  for (const PendingItem& item : r.deliveries)
    db_.Prepare(
           "INSERT INTO deliveries (player_id, item_id, item_type, created_at, deliver_seconds) VALUES (?, ?, ?, ?, ?)")
        .Bind(1, r.id)
        .Bind(2, item.itemId)
        .Bind(3, item.itemType)
        .Bind(4, item.createdAt)
        .Bind(5, item.deliverSeconds)
        .Run();
}

// A count without grouping gives exactly one row even for an empty table, so the result of Step
// needs no check.
std::int64_t RecordsStore::Records::PlayerCount() {
  SqliteStatement& count = db_.Prepare("SELECT count(*) FROM players");
  count.Step();
  const std::int64_t n = count.Int(0);
  count.Reset();
  return n;
}

// Hands out the next number of a counter and stores the one after it. A counter never used starts
// at 1: the first call returns 1 and stores 2. Inside one Write both happen or neither does, so a
// change that is rolled back gives its number back.
std::int64_t RecordsStore::Records::Take(const std::string& counter) {
  const std::string key = "next_" + counter;
  SqliteStatement& get = db_.Prepare("SELECT value FROM meta WHERE key = ?");
  get.Bind(1, key);
  const std::int64_t next = get.Step() ? get.Int(0) : 1;
  // The select is finished before the same table is written.
  get.Reset();
  SetCounter(counter, next + 1);
  return next;
}

// The value is the number the next Take returns, not the last one given out. The name is stored
// with the prefix "next_", as Take reads it.
void RecordsStore::Records::SetCounter(const std::string& counter, std::int64_t next) {
  db_.Prepare("INSERT INTO meta (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = ?2")
      .Bind(1, "next_" + counter)
      .Bind(2, next)
      .Run();
}

// No value for an unknown id. The row is copied into the struct before the statement is reset, as
// its columns cannot be read afterwards.
std::optional<StoredMatch> RecordsStore::Records::Match(const std::string& id) {
  SqliteStatement& row =
      db_.Prepare("SELECT id, number, formed_at, roster, answer, ended_at FROM matches WHERE id = ?");
  row.Bind(1, id);
  if (!row.Step()) return std::nullopt;
  StoredMatch match = MatchRow(row);
  row.Reset();
  return match;
}

// Books a match as formed: the answer stays null and the end time 0 until EndMatch. The insert is
// a plain one, so a match id used before fails the transaction instead of replacing the old
// roster.
void RecordsStore::Records::PutMatch(const StoredMatch& match, const std::vector<std::string>& humans) {
  db_.Prepare("INSERT INTO matches (id, number, formed_at, roster) VALUES (?, ?, ?, ?)")
      .Bind(1, match.id)
      .Bind(2, match.number)
      .Bind(3, match.formedAt)
      .BindBlob(4, match.roster)
      .Run();
  // Seats are what MatchesOf finds a player's matches by. A player named twice takes one seat,
  // because the repeated insert is ignored.
  for (const std::string& player : humans)
    db_.Prepare("INSERT OR IGNORE INTO match_seats (player_id, match_number, match_id) VALUES (?, ?, ?)")
        .Bind(1, player)
        .Bind(2, match.number)
        .Bind(3, match.id)
        .Run();
}

// Sets answer and end time together, replacing what was there. An id without a row changes nothing
// and raises no error, so a caller that must know looks the match up with Match first.
void RecordsStore::Records::EndMatch(const std::string& id, const std::string& answer, std::int64_t endedAt) {
  db_.Prepare("UPDATE matches SET answer = ?, ended_at = ? WHERE id = ?")
      .BindBlob(1, answer)
      .Bind(2, endedAt)
      .Bind(3, id)
      .Run();
}

namespace {

// The board's filter column; none for the global board.
const char* BoardColumn(RecordsStore::Board board) {
  // The names returned are joined into SQL text, so they must stay fixed words from this switch;
  // the filter's value is bound as a parameter instead.
  switch (board) {
    case RecordsStore::Board::Regional: return "flag_id";
    case RecordsStore::Board::League: return "league_index";
    case RecordsStore::Board::Global: break;
  }
  return nullptr;
}

}  // namespace

// The first players of a board, by xp and then by id. PositionOf must use the same order, or a
// player's place would differ between the two.
std::vector<BoardEntry> RecordsStore::Records::Leaders(Board board, const std::string& filter, int limit) {
  const char* column = BoardColumn(board);
  // The limit is ?2 with or without a filter, so its binding below does not depend on the board.
  const std::string where = column ? std::string(" WHERE ") + column + " = ?1" : std::string();
  SqliteStatement& rows = db_.Prepare("SELECT id, name, flag_id, xp FROM players" + where +
                                      " ORDER BY xp DESC, id LIMIT ?2");
  // The filter is bound as text for both columns. For league_index SQLite applies the column's
  // integer affinity, so "3" matches the stored 3.
  if (column) rows.Bind(1, filter);
  rows.Bind(2, std::int64_t{limit});
  std::vector<BoardEntry> out;
  while (rows.Step()) out.push_back({rows.Text(0), rows.Text(1), rows.Text(2), rows.Int(3), 0});
  // Places count from 1 and are not shared: equal xp still gives two different places, by id.
  for (std::size_t i = 0; i < out.size(); ++i) out[i].position = static_cast<std::int64_t>(i) + 1;
  return out;
}

// Finds a place by counting the players ahead instead of listing them. With xp 500 for one player
// and 300 for both "a" and "b", two are ahead of "b", which gives place 3. The xp comes from the
// caller, so it should be the stored one for the place to agree with Leaders.
std::int64_t RecordsStore::Records::PositionOf(Board board, const std::string& filter, std::int64_t xp,
                                               const std::string& id) {
  const char* column = BoardColumn(board);
  const std::string where = column ? std::string(column) + " = ?3 AND " : std::string();
  SqliteStatement& count = db_.Prepare("SELECT count(*) FROM players WHERE " + where +
                                       "(xp > ?1 OR (xp = ?1 AND id < ?2))");
  count.Bind(1, xp).Bind(2, id);
  // ?3 is in the statement only when the board has a filter column, so it is bound only then.
  if (column) count.Bind(3, filter);
  count.Step();
  const std::int64_t ahead = count.Int(0);
  count.Reset();
  // With nobody ahead the place is 1, also on an empty board.
  return ahead + 1;
}

// An empty string means that no player is linked to this provider's user.
std::string RecordsStore::Records::LinkedPlayer(const std::string& provider, const std::string& userId) {
  SqliteStatement& row =
      db_.Prepare("SELECT player_id FROM provider_links WHERE provider = ? AND provider_user_id = ?");
  row.Bind(1, provider).Bind(2, userId);
  std::string player = row.Step() ? row.Text(0) : std::string();
  row.Reset();
  return player;
}

// A provider's user can lead to one player only: linking the same pair again breaks the primary
// key and throws, so look it up with LinkedPlayer first. One player may have links from several
// providers.
void RecordsStore::Records::Link(const std::string& provider, const std::string& userId, const std::string& playerId) {
  db_.Prepare("INSERT INTO provider_links (provider, provider_user_id, player_id) VALUES (?, ?, ?)")
      .Bind(1, provider)
      .Bind(2, userId)
      .Bind(3, playerId)
      .Run();
}

// The digest of the token waiting to be used, or an empty string when there is none.
std::string RecordsStore::Records::PendingToken(const std::string& playerId) {
  SqliteStatement& row = db_.Prepare("SELECT token_sha256 FROM pending_tokens WHERE player_id = ?");
  row.Bind(1, playerId);
  std::string token = row.Step() ? row.Text(0) : std::string();
  row.Reset();
  return token;
}

// An empty digest removes the waiting token; another one replaces it, so a player has at most one
// and a newer recovery ends the one before.
void RecordsStore::Records::SetPendingToken(const std::string& playerId, const std::string& tokenSha256) {
  if (tokenSha256.empty()) {
    db_.Prepare("DELETE FROM pending_tokens WHERE player_id = ?").Bind(1, playerId).Run();
    return;
  }
  db_.Prepare("INSERT INTO pending_tokens (player_id, token_sha256) VALUES (?1, ?2)"
              " ON CONFLICT (player_id) DO UPDATE SET token_sha256 = ?2")
      .Bind(1, playerId)
      .Bind(2, tokenSha256)
      .Run();
}

// Takes the key as it is stored, without the "next_" prefix that Take and SetCounter add. The
// optional tells a key never set from one holding 0.
std::optional<std::int64_t> RecordsStore::Records::Meta(const std::string& key) {
  SqliteStatement& get = db_.Prepare("SELECT value FROM meta WHERE key = ?");
  get.Bind(1, key);
  std::optional<std::int64_t> value;
  if (get.Step()) value = get.Int(0);
  get.Reset();
  return value;
}

// Writing under a "next_" key here would move the counter of that name.
void RecordsStore::Records::SetMeta(const std::string& key, std::int64_t value) {
  db_.Prepare("INSERT INTO meta (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = ?2")
      .Bind(1, key)
      .Bind(2, value)
      .Run();
}

// The gain is what was earned since the open period began: 1250 xp with a start of 1000 gives 250.
// Players of one league come in one run, the highest gain first and equal gains by id, so a caller
// can go through the leagues in a single pass.
std::vector<LeagueStanding> RecordsStore::Records::LeagueStandings() {
  // Once a period, not per request: every player, by league and by what the period gave.
  SqliteStatement& rows = db_.Prepare(
      "SELECT id, league_index, xp - league_start_xp AS gain FROM players ORDER BY league_index, gain DESC, id");
  std::vector<LeagueStanding> out;
  while (rows.Step())
    out.push_back({rows.Text(0), static_cast<std::int32_t>(rows.Int(1)), rows.Int(2)});
  return out;
}

// Moves a player to a league, pays the reward at once and begins the next period at the current
// xp. The right-hand sides all see the row as it was before the update, so the old league is still
// readable. From league 2, booking 3 with 100 gives previous 2 and reward 100; if that is still
// waiting when 4 with 200 is booked, previous stays 2 and the reward becomes 300.
void RecordsStore::Records::BookLeagueResult(const std::string& playerId, std::int32_t leagueIndex,
                                             std::int64_t rewardSoft) {
  // A result the device has not had yet keeps its starting league and adds up its rewards.
  db_.Prepare(
         "UPDATE players SET"
         " league_previous_index = CASE WHEN league_result = 1 THEN league_previous_index ELSE league_index END,"
         " league_reward_soft = CASE WHEN league_result = 1 THEN league_reward_soft ELSE 0 END + ?2,"
         " league_index = ?3, league_result = 1, league_start_xp = xp, soft = soft + ?2 WHERE id = ?1")
      .Bind(1, playerId)
      .Bind(2, rewardSoft)
      .Bind(3, std::int64_t{leagueIndex})
      .Run();
}

// Gives back the answer stored for a request, so that a repeat can be answered without being
// carried out again. An empty answer is still a value; no value means the request is not among
// those kept.
std::optional<std::string> RecordsStore::Records::DoneRequest(const std::string& playerId, const std::string& key) {
  SqliteStatement& row = db_.Prepare("SELECT answer FROM done_requests WHERE player_id = ? AND request_key = ?");
  row.Bind(1, playerId).Bind(2, key);
  std::optional<std::string> answer;
  if (row.Step()) answer = row.Text(0);
  row.Reset();
  return answer;
}

// Replacing deletes the old row and inserts a new one, so a request stored again counts as the
// latest. For a purchase this belongs in the same Write as the change it answers, or one could be
// kept without the other.
void RecordsStore::Records::PutDoneRequest(const std::string& playerId, const std::string& key, const std::string& route,
                                           const std::string& answer, std::int64_t doneAt) {
  db_.Prepare("INSERT OR REPLACE INTO done_requests (player_id, request_key, route, answer, done_at)"
              " VALUES (?, ?, ?, ?, ?)")
      .Bind(1, playerId)
      .Bind(2, key)
      .Bind(3, route)
      .BindBlob(4, answer)
      .Bind(5, doneAt)
      .Run();
  // A repeat comes right after its first: only the latest few are kept.
  db_.Prepare("DELETE FROM done_requests WHERE player_id = ?1 AND rowid NOT IN"
              " (SELECT rowid FROM done_requests WHERE player_id = ?1 ORDER BY rowid DESC LIMIT ?2)")
      .Bind(1, playerId)
      .Bind(2, std::int64_t{kDoneRequestsKept})
      .Run();
}

// The player's latest matches first, by match number, at most limit of them. Matches not ended yet
// are included, with no answer and an end time of 0.
std::vector<StoredMatch> RecordsStore::Records::MatchesOf(const std::string& playerId, int limit) {
  SqliteStatement& rows = db_.Prepare(
      "SELECT m.id, m.number, m.formed_at, m.roster, m.answer, m.ended_at FROM match_seats s"
      " JOIN matches m ON m.id = s.match_id WHERE s.player_id = ? ORDER BY s.match_number DESC LIMIT ?");
  rows.Bind(1, playerId).Bind(2, std::int64_t{limit});
  std::vector<StoredMatch> out;
  while (rows.Step()) out.push_back(MatchRow(rows));
  return out;
}

// Closing takes the mutex, so destruction waits for a Read or Write still running.
RecordsStore::~RecordsStore() { Close(); }

// "records.db" gives "records.json". A database that is itself named ".json" gives an empty path,
// which Import takes as nothing to read; otherwise the database would be parsed as its own import.
std::filesystem::path RecordsStore::JsonBeside(const std::filesystem::path& file) {
  std::filesystem::path json = file;
  json.replace_extension(".json");
  return json == file ? std::filesystem::path() : json;
}

// On failure db_ stays empty, so later calls of Write and Read return false with a message. Locked
// is told apart from Failed, so that a caller can treat a database in use differently from one
// that cannot be opened.
bool RecordsStore::Open(const std::filesystem::path& file, OpenStatus& status, std::string* error) {
  std::lock_guard lock(mutex_);
  file_ = file;
  // Forgets the import of an earlier Open, so the path tells only of this one.
  imported_.clear();
  SqliteDatabase::OpenStatus opened;
  db_ = SqliteDatabase::Open(file, opened, error);
  if (!db_) {
    status = opened == SqliteDatabase::OpenStatus::Locked ? OpenStatus::Locked : OpenStatus::Failed;
    return false;
  }
  try {
    Migrate();
  } catch (const std::exception& e) {
    if (error) *error = "cannot prepare the records in " + file.string() + ": " + e.what();
    // A database whose schema could not be prepared is not kept open, as the statements here
    // expect the newest one.
    db_.reset();
    status = OpenStatus::Failed;
    return false;
  }
  status = OpenStatus::Opened;
  return true;
}

// Runs the steps the database has not had yet. At version 3 these are the entries at index 3 and
// 4, after which it stands at version 5; at the newest version the loop does nothing.
void RecordsStore::Migrate() {
  // This table is made outside the steps, because the version must be readable before it is known
  // which steps to run.
  db_->ExecScript("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);");
  SqliteStatement& get = db_->Prepare("SELECT version FROM schema_version");
  // No row means a new database, version 0.
  const int version = get.Step() ? static_cast<int>(get.Int(0)) : 0;
  get.Reset();
  // A newer schema may hold columns or rules this program does not know, so it is refused before
  // anything is changed.
  if (version > kSchemaVersion)
    throw SqliteError("its schema is version " + std::to_string(version) + ", newer than this program's " +
                      std::to_string(kSchemaVersion));
  for (int step = version; step < kSteps; ++step) {
    // One transaction per step: a step that fails leaves the database at the version of the step
    // before, with the tables and the version row in agreement.
    SqliteDatabase::Transaction transaction(*db_);
    db_->ExecScript(kSchemaSteps[step]);
    // Deleting before the insert keeps a single row in the table, so the read above has only one
    // version to find.
    db_->Prepare("DELETE FROM schema_version").Run();
    db_->Prepare("INSERT INTO schema_version (version) VALUES (?)").Bind(1, std::int64_t{step + 1}).Run();
    // A new database takes the JSON file's players once its whole schema is there.
    if (version == 0 && step == kSteps - 1) Import(JsonBeside(file_));
    transaction.Commit();
  }
}

// Inside the transaction that makes the database: what the JSON file holds.
void RecordsStore::Import(const std::filesystem::path& json) {
  // Filled by the file system calls below instead of an exception; a failing rename is turned into
  // an SqliteError with a readable message.
  std::error_code ec;
  // No JSON file is the normal case of a fresh start, not an error.
  if (json.empty() || !std::filesystem::exists(json, ec)) return;
  BackendRecords old(json);
  std::string error;
  // Throwing leaves the step's transaction uncommitted and makes Open fail, rather than starting
  // with part of the players.
  if (!old.Load(&error)) throw SqliteError(error);
  Records records(*db_);
  for (const auto& [id, player] : old.Data().players) {
    // Their league period begins here: the xp they bring is no period's gain.
    PlayerRecord imported = player;
    imported.leagueStartXp = imported.xp;
    records.PutPlayer(imported);
  }
  // The counters go on where the file stopped, so new numbers do not repeat ones the imported
  // records already use.
  records.SetCounter("player", old.Data().nextPlayer);
  records.SetCounter("match", old.Data().nextMatch);
  records.SetCounter("lootbox", old.Data().nextLootbox);
  // The ending is added to the whole name: "records.json" becomes "records.json.imported", which
  // JsonBeside does not look for.
  std::filesystem::path aside = json;
  aside += ".imported";
  std::filesystem::rename(json, aside, ec);
  if (ec) throw SqliteError("cannot keep " + json.string() + " aside as " + aside.string() + ": " + ec.message());
  imported_ = aside;
  Console::Log("[RecordsStore] Read " + std::to_string(old.Data().players.size()) + " players from " + json.string() +
               " into " + file_.string() + "; the file is kept as " + aside.string());
}

// May be called more than once. After it Write and Read return false until the next Open.
void RecordsStore::Close() {
  std::lock_guard lock(mutex_);
  db_.reset();
}

// Runs change inside a transaction and commits only if it returns true. False without an error
// text means that change itself declined; failures fill the text. The mutex is held throughout,
// and SQLite has no transaction within a transaction, so change must not call Read or Write of
// this store.
bool RecordsStore::Write(const std::function<bool(Records&)>& change, std::string* error) {
  std::lock_guard lock(mutex_);
  if (!db_) {
    if (error) *error = "the records are not open";
    return false;
  }
  try {
    SqliteDatabase::Transaction transaction(*db_);
    Records records(*db_);
    // Leaving before Commit drops whatever change has written so far, so it may give up halfway.
    if (!change(records)) return false;
    transaction.Commit();
    return true;
  } catch (const std::exception& e) {
    Logger::Error("[RecordsStore] A change to {0} failed and was rolled back: {1}", file_.string(),
                  std::string(e.what()));
    if (error) *error = e.what();
    return false;
  }
}

// The explicit transaction lets all selects made by look see the same state of the database. Copy
// out what is needed, since the Records object ends with the call.
bool RecordsStore::Read(const std::function<void(Records&)>& look, std::string* error) {
  std::lock_guard lock(mutex_);
  if (!db_) {
    if (error) *error = "the records are not open";
    return false;
  }
  try {
    db_->Prepare("BEGIN").Run();
    Records records(*db_);
    look(records);
    db_->Prepare("COMMIT").Run();
    return true;
  } catch (const std::exception& e) {
    // The rollback can fail too, for instance when BEGIN was what failed. That second error is
    // dropped so that the first is the one logged and returned.
    try {
      db_->Prepare("ROLLBACK").Run();
    } catch (const std::exception&) {
    }
    Logger::Error("[RecordsStore] A read of {0} failed: {1}", file_.string(), std::string(e.what()));
    if (error) *error = e.what();
    return false;
  }
}

}  // namespace cv
