// The clan routes: making, editing and finding clans, the way in (at once or
// by application), the way out, and the members' roles.
#include "tools/backend/clan_routes.h"

#include <algorithm>
#include <cctype>

#include "shell/log/logger.h"
#include "approve_clan_member_application.pb.h"
#include "base.pb.h"
#include "cancel_join_clan.pb.h"
#include "change_clan_score.pb.h"
#include "create_clan.pb.h"
#include "demote_clan_member.pb.h"
#include "deny_clan_member_application.pb.h"
#include "get_clan.pb.h"
#include "join_clan.pb.h"
#include "kick_member.pb.h"
#include "metagame/client/backend_routes.h"
#include "platform/text/utf16.h"
#include "promote_clan_member.pb.h"
#include "search_clan.pb.h"
#include "tools/backend/game_backend.h"
#include "update_clan.pb.h"

namespace cv {

namespace {

using ClanRefusal = std::pair<std::string, std::string>;

// No control characters, and not only spaces.
bool IsClanText(const std::string& text) {
  // The bytes are taken as unsigned, so those of UTF-8 letters, 0x80 and up, pass; as signed chars
  // they would be negative and count as below 0x20. An empty text gets past this line and fails
  // the next, since any_of over nothing is false.
  if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return false;
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c != ' '; });
}

// Why a clan's name, tag or badge cannot be taken, or none.
std::optional<ClanRefusal> CheckClanName(const std::string& name) {
  // Tested before the length, so that an empty name gets a code of its own instead of the one for
  // a wrong length.
  if (name.empty()) return ClanRefusal{ClanRoutes::kEmptyNameCode, "the clan has no name"};
  // Counted in UTF-16 units, not bytes: three Cyrillic letters take six bytes but count as three
  // and are long enough. A character outside the basic plane, such as most emoji, counts as two.
  const std::size_t length = Utf16Length(name);
  if (length < ClanRoutes::kMinNameLength || length > ClanRoutes::kMaxNameLength)
    return ClanRefusal{ClanRoutes::kNameLengthCode, "a clan name has 3 to 15 characters"};
  if (!IsClanText(name)) return ClanRefusal{GameBackend::kBadRequestCode, "the name is not one a clan may take"};
  return std::nullopt;
}

// Shared by create and update. The limits here are in bytes, unlike the name's. Tabs and line
// breaks, from 0x09 up, may stand in a description, though not in a name or tag. A badge that was
// not sent reads as empty parts and passes.
std::optional<ClanRefusal> CheckClanDetails(const std::string& description, const protos::ClanBadge& badge) {
  if (description.size() > 512 ||
      std::any_of(description.begin(), description.end(), [](unsigned char c) { return c < 0x09 || c == 0x7f; }))
    return ClanRefusal{GameBackend::kBadRequestCode, "the description is too long or holds control characters"};
  for (const std::string* part : {&badge.shape(), &badge.shapecolor(), &badge.symbol()})
    if (part->size() > 64) return ClanRefusal{GameBackend::kBadRequestCode, "a badge part is too long"};
  return std::nullopt;
}

// A LIKE pattern that finds `text` anywhere, its own % and _ taken as they are.
std::string Containing(const std::string& text) {
  // Works only together with ESCAPE '\' in the query. For example, 5%_a becomes %5\%\_a%, which
  // finds that text itself and not any text that fits the wildcards. The backslash is escaped too,
  // or it would swallow the character after it.
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

ClanRefusal NotInClan() { return {GameBackend::kConflictCode, "the player is in no clan"}; }
ClanRefusal NotAllowed(const std::string& what) { return {GameBackend::kForbiddenCode, "the player's role may not " + what}; }

}  // namespace

// The rules, the war settings and the ranks are read from `ordered`, the schedule, honor and
// reward levels from `document`. Without a "ClanWars" object, these last keep the values they had.
void ClanRoutes::Load(const Json& document, const OrderedJson& ordered) {
  rules_.LoadFrom(ordered);
  wars_.LoadFrom(ordered);
  ranks_.LoadFrom(ordered);
  languages_.clear();
  // Only the Value of each language is kept: it is what create, update and search compare the
  // client's text with, exactly and with regard to case.
  for (const LanguageConfig& language : rules_.Languages()) languages_.push_back(language.Value);
  // Looked up with contains first, because operator[] on a const Json must not be given a key that
  // is absent.
  const Json* wars = document.contains("ClanWars") ? &document["ClanWars"] : nullptr;
  if (wars && wars->is_object()) {
    // Gives the fallback when the group is missing or no object, and when the key is missing or
    // not an integer: "18" as text or 18.5 counts as not set.
    const auto number = [&](const char* group, const char* key, std::int64_t fallback) {
      const Json* object = wars->contains(group) ? &(*wars)[group] : nullptr;
      return object && object->is_object() && object->contains(key) && (*object)[key].is_number_integer()
                 ? (*object)[key].get<std::int64_t>()
                 : fallback;
    };
    // Clamped while still 64 bits wide, so a huge number cannot wrap round in the cast: an hour of
    // 25 becomes 23, and -1 becomes 0.
    schedule_.startHour = static_cast<std::int32_t>(std::clamp<std::int64_t>(number("Schedule", "StartHour", 18), 0, 23));
    schedule_.startMinute =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(number("Schedule", "StartMinute", 0), 0, 59));
    // Honor is not clamped here, and a defeat takes some away by default, so a clan's honor can
    // fall below zero; Message deals with that when it sends the score.
    honorForVictory_ = number("Honor", "Victory", 10);
    honorForDefeat_ = number("Honor", "Defeat", -5);
    // Emptied first, so levels gone from a newly loaded document do not linger. Entries that are
    // not text are skipped.
    rewardLevels_.clear();
    if (wars->contains("RewardLevels") && (*wars)["RewardLevels"].is_object())
      for (auto it = (*wars)["RewardLevels"].begin(); it != (*wars)["RewardLevels"].end(); ++it)
        if (it->is_string()) rewardLevels_[it.key()] = it->get<std::string>();
  }
}

std::int32_t ClanRoutes::RankIndex(std::int64_t xp) const { return ranks_.GetIndexByXP(xp); }

// Roles are numbered from 0, the lowest, so with four roles this is 3. With no roles loaded it
// gives 0 and not -1, which keeps it usable as an index stored for the founder.
std::int32_t ClanRoutes::HighestRole() const {
  return std::max<std::int32_t>(static_cast<std::int32_t>(rules_.Roles().size()) - 1, 0);
}

// 0 means not eligible. Otherwise the end is counted from `now` at each call and is not stored:
// with MembersLastLoginDays at 3 it is now + 259200 seconds. A setting of 0 or less counts as one
// day, so an eligible clan's time always lies ahead.
std::int64_t ClanRoutes::EligibleUntil(std::int64_t members, std::int64_t now) const {
  const ClanWarsEligibility& eligibility = wars_.Eligibility();
  if (members < eligibility.MinActiveMembers) return 0;
  return now + std::max<std::int64_t>(eligibility.MembersLastLoginDays, 1) * 86400;
}

std::optional<ClanRoutes::ClanRow> ClanRoutes::ClanById(SqliteDatabase& db, const std::string& id) {
  SqliteStatement& row = db.Prepare(
      "SELECT name, tag, description, language, auto_join, allow_application, badge_shape, badge_color, badge_symbol,"
      " has_badge, honor, league, created_at FROM clans WHERE id = ?");
  // Parameters are counted from 1 but result columns from 0, so a column added to the SELECT
  // shifts the numbers below it.
  row.Bind(1, id);
  if (!row.Step()) return std::nullopt;
  ClanRow clan;
  clan.id = id;
  clan.name = row.Text(0);
  clan.tag = row.Text(1);
  clan.description = row.Text(2);
  clan.language = row.Text(3);
  clan.autoJoin = row.Int(4) != 0;
  clan.allowApplication = row.Int(5) != 0;
  clan.badge.set_shape(row.Text(6));
  clan.badge.set_shapecolor(row.Text(7));
  clan.badge.set_symbol(row.Text(8));
  clan.hasBadge = row.Int(9) != 0;
  clan.honor = row.Int(10);
  clan.league = row.Text(11);
  clan.createdAt = row.Int(12);
  // A statement that has returned a row stays active until it is reset or stepped to its end. The
  // reset comes after the columns are copied, since they cannot be read once it is done.
  row.Reset();
  return clan;
}

// Inserts a new clan or updates the one with the same id. The numbered parameters let both halves
// share one set of values. created_at is missing from the update half on purpose of the rule that
// an edit keeps the founding time. Whether the name is free is for the caller to check first.
void ClanRoutes::PutClan(SqliteDatabase& db, const ClanRow& c) {
  db.Prepare(
        "INSERT INTO clans (id, name, tag, description, language, auto_join, allow_application, badge_shape,"
        " badge_color, badge_symbol, has_badge, honor, league, created_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14) ON CONFLICT (id) DO UPDATE SET"
        " name = ?2, tag = ?3, description = ?4, language = ?5, auto_join = ?6, allow_application = ?7,"
        " badge_shape = ?8, badge_color = ?9, badge_symbol = ?10, has_badge = ?11, honor = ?12, league = ?13")
      .Bind(1, c.id)
      .Bind(2, c.name)
      .Bind(3, c.tag)
      .Bind(4, c.description)
      .Bind(5, c.language)
      .Bind(6, std::int64_t{c.autoJoin ? 1 : 0})
      .Bind(7, std::int64_t{c.allowApplication ? 1 : 0})
      .Bind(8, c.badge.shape())
      .Bind(9, c.badge.shapecolor())
      .Bind(10, c.badge.symbol())
      .Bind(11, std::int64_t{c.hasBadge ? 1 : 0})
      .Bind(12, c.honor)
      .Bind(13, c.league)
      .Bind(14, c.createdAt)
      .Run();
}

// Looks up by player alone, which relies on a player being in at most one clan; create, join and
// approve each check this before they insert a row.
std::optional<ClanRoutes::Membership> ClanRoutes::MemberOf(SqliteDatabase& db, const std::string& playerId) {
  SqliteStatement& row = db.Prepare("SELECT clan_id, role_index, joined_at FROM clan_members WHERE player_id = ?");
  row.Bind(1, playerId);
  if (!row.Step()) return std::nullopt;
  Membership membership{row.Text(0), static_cast<std::int32_t>(row.Int(1)), row.Int(2)};
  row.Reset();
  return membership;
}

// Reads the members as they are at the moment of the call, so inside a change it matters whether
// it runs before or after the insert or delete. Stepping to the end finishes the statement, so no
// Reset is needed. The order is not fixed.
std::vector<std::string> ClanRoutes::MemberIds(SqliteDatabase& db, const std::string& clanId) {
  SqliteStatement& rows = db.Prepare("SELECT player_id FROM clan_members WHERE clan_id = ?");
  rows.Bind(1, clanId);
  std::vector<std::string> ids;
  while (rows.Step()) ids.push_back(rows.Text(0));
  return ids;
}

std::int64_t ClanRoutes::MemberCount(SqliteDatabase& db, const std::string& clanId) {
  SqliteStatement& count = db.Prepare("SELECT count(*) FROM clan_members WHERE clan_id = ?");
  count.Bind(1, clanId);
  // count(*) gives one row even for a clan that does not exist, with 0 in it, so the result of
  // Step needs no test.
  count.Step();
  const std::int64_t n = count.Int(0);
  count.Reset();
  return n;
}

// Builds the clan as `viewer` sees it: hasClan and isOwnerPlayer are set only when the viewer is
// among the members, so one viewer's message must not be sent to another. It runs its own queries,
// and inside a change it shows what that change has written so far.
protos::Clan ClanRoutes::Message(SqliteDatabase& db, const ClanRow& clan, const std::string& viewer,
                                 std::int64_t now) const {
  protos::Clan message;
  message.set_id(clan.id);
  message.set_name(clan.name);
  message.set_tag(clan.tag);
  message.set_description(clan.description);
  message.set_language(clan.language);
  message.set_autojoin(clan.autoJoin);
  message.set_allowapplication(clan.allowApplication);
  // Left out when the clan has none, so the client can tell no badge from one with empty parts.
  if (clan.hasBadge) *message.mutable_badge() = clan.badge;
  // Honor is stored with 64 bits and may be negative; the message's field is narrower. A clan at
  // -5 is sent as 0, while the stored value stays -5.
  message.set_score(static_cast<std::int32_t>(std::clamp<std::int64_t>(clan.honor, 0, INT32_MAX)));
  message.set_league(clan.league);
  message.set_createdat(clan.createdAt);
  // Highest role first, then by seniority.
  SqliteStatement& members = db.Prepare(
      "SELECT m.player_id, p.name, p.flag_id, p.xp, m.role_index, m.joined_at FROM clan_members m"
      " JOIN players p ON p.id = m.player_id WHERE m.clan_id = ? ORDER BY m.role_index DESC, m.joined_at, m.player_id");
  members.Bind(1, clan.id);
  std::int64_t membersScore = 0;
  // The join leaves out a member without a row in players, so such a one is missing from the list,
  // the count and the score alike.
  while (members.Step()) {
    protos::ClanMember* member = message.add_members();
    member->set_playerid(members.Text(0));
    member->set_name(members.Text(1));
    member->set_flagid(members.Text(2));
    member->set_xp(members.Int(3));
    member->set_roleindex(static_cast<std::int32_t>(members.Int(4)));
    member->set_joinedatunix(members.Int(5));
    membersScore += members.Int(3);
    if (member->playerid() == viewer) {
      message.set_hasclan(true);
      // At or above the highest role, so a stored role beyond the present list of roles still
      // counts as owner.
      message.set_isownerplayer(member->roleindex() >= HighestRole());
    }
  }
  // Taken from the list just built, so the number always agrees with the members sent.
  message.set_membershipcount(message.members_size());
  message.set_membersscore(membersScore);
  message.set_eligibleuntil(EligibleUntil(message.members_size(), now));
  SqliteStatement& applications = db.Prepare(
      "SELECT a.player_id, p.name, p.flag_id, p.xp FROM clan_applications a JOIN players p ON p.id = a.player_id"
      " WHERE a.clan_id = ? ORDER BY a.applied_at, a.player_id");
  applications.Bind(1, clan.id);
  // The oldest application comes first. The text the applicant wrote is not read here and does not
  // go out with the clan.
  while (applications.Step()) {
    protos::ClanMemberApplication* application = message.add_membersapplications();
    application->set_playerid(applications.Text(0));
    application->set_name(applications.Text(1));
    application->set_flagid(applications.Text(2));
    application->set_xp(applications.Int(3));
  }
  return message;
}

// The path each changing route takes: find the player, run `change` inside one Write, then report
// a refusal or a storage failure, or log the change, push to the members and build the answer.
// `change` refuses by setting done.refusal and fills its response as it goes; `answer` is called
// only once the change is stored, so a half-filled response never leaves.
FrameworkReply ClanRoutes::Run(const FrameworkRequest& request, const std::string& what, const ChangeFn& change,
                               const std::function<FrameworkReply()>& answer) {
  std::string playerId;
  {
    // Held only to look up the session and released before the records are used, so a slow write
    // does not block the other users of this lock.
    std::lock_guard lock(backend_.mutex_);
    playerId = backend_.LoggedIn(request.connection);
  }
  if (playerId.empty()) {
    Logger::Error("[GameBackend] {0} on a connection not logged in; refused", what);
    return FrameworkReply::Error(GameBackend::kBadCredentialsCode, "Not logged in");
  }
  Change done;
  // Read once, so that the rows a change writes and the clan it answers with carry the same time.
  const std::int64_t now = backend_.Now();
  const bool committed = backend_.records_.Write([&](RecordsStore::Records& r) {
    // Starts from an empty Change on each run of the lambda, so no refusal or push list could
    // survive from an earlier run.
    done = Change{};
    change(r.Database(), r, playerId, now, done);
    // False tells Write not to commit, so a route may refuse even after it has begun to work on
    // the records.
    return !done.refusal;
  });
  // Has to come before the test of `committed`: a refused change is not committed either and would
  // otherwise be reported as a storage failure.
  if (done.refusal) {
    Logger::Error("[GameBackend] {0} of {1} refused ({2}): {3}", what, playerId, done.refusal->first,
                  done.refusal->second);
    return FrameworkReply::Error(done.refusal->first, done.refusal->second);
  }
  if (!committed) {
    Logger::Error("[GameBackend] {0} of {1} could not be stored; nothing changed", what, playerId);
    return FrameworkReply::Error(GameBackend::kStorageCode, "The change could not be stored");
  }
  backend_.Say(what + " " + playerId + (done.clanId.empty() ? "" : " clan " + done.clanId));
  // Only after the commit, because Push reads the clan anew from the records and must find the
  // change there.
  if (!done.pushTo.empty()) Push(done.clanId, done.pushTo);
  return answer();
}

// Works in three steps: collect the connections under the session lock, build the bodies in one
// Read, then send. Neither the lock nor the Read is held while sending. Players without a session
// are passed over.
void ClanRoutes::Push(const std::string& clanId, const std::vector<std::string>& players) {
  std::vector<std::pair<std::uint64_t, std::string>> connections;
  {
    std::lock_guard lock(backend_.mutex_);
    for (const auto& [connection, player] : backend_.sessions_)
      if (std::find(players.begin(), players.end(), player) != players.end()) connections.emplace_back(connection, player);
  }
  // With none of the players online the records need not be read.
  if (connections.empty()) return;
  // One body for each player and not one for all, since Message depends on the viewer. A player
  // with two connections gets the same body on both.
  std::map<std::string, std::string> bodies;
  const std::int64_t now = backend_.Now();
  const bool read = backend_.records_.Read([&](RecordsStore::Records& r) {
    const std::optional<ClanRow> clan = ClanById(r.Database(), clanId);
    for (const auto& [connection, player] : connections) {
      protos::GetClanResponse push;
      if (clan) *push.mutable_clan() = Message(r.Database(), *clan, player, now);
      else push.mutable_clan()->set_id(clanId);  // a clan gone: no member listed
      bodies[player] = push.SerializeAsString();
    }
  });
  // Without the records there is nothing to tell. The change itself is stored already, and its
  // caller still gets an answer.
  if (!read) return;
  for (const auto& [connection, player] : connections)
    backend_.server_->Push(connection, BackendRoutes::ClanClanStatusUpdatePush, bodies[player]);
}

// None when the player is in no clan, or when the membership points to a clan that has no row.
// Both lookups and the message belong to one Read.
std::optional<protos::Clan> ClanRoutes::ClanOf(const std::string& playerId) {
  std::optional<protos::Clan> message;
  const std::int64_t now = backend_.Now();
  backend_.records_.Read([&](RecordsStore::Records& r) {
    SqliteDatabase& db = r.Database();
    const std::optional<Membership> membership = MemberOf(db, playerId);
    if (!membership) return;
    if (const std::optional<ClanRow> clan = ClanById(db, membership->clanId)) message = Message(db, *clan, playerId, now);
  });
  return message;
}

// Leaves the snapshot untouched for a player without a clan.
void ClanRoutes::AddToSnapshot(const std::string& playerId, protos::AuthenticateResponse& snapshot) {
  if (std::optional<protos::Clan> clan = ClanOf(playerId)) {
    // The id is copied before the clan is moved into the snapshot, since a moved-from message
    // cannot be relied on to hold it.
    snapshot.set_clanid(clan->id());
    *snapshot.mutable_clan() = std::move(*clan);
  }
}

// Registers a handler for each clan route. Routes that change something go through Run; those that
// only read check the login themselves and use Read. The handlers keep `this`, so the object must
// live as long as the server may call them, and server_ must be set before this runs.
void ClanRoutes::Serve() {
  FrameworkServer& server = *backend_.server_;

  server.Route<protos::CreateClanArgs>(BackendRoutes::ClanCreateClan, [this](const FrameworkRequest& request,
                                                                              const protos::CreateClanArgs& args) {
    // Shared by two lambdas: the change fills it and the answer sends it. The change may capture
    // the locals by reference, because Run has called it and finished before the handler returns.
    auto response = std::make_shared<protos::CreateClanResponse>();
    return Run(
        request, "createClan",
        [&](SqliteDatabase& db, RecordsStore::Records& r, const std::string& playerId, std::int64_t now, Change& done) {
          // `return void(...)` sets the refusal and leaves the lambda in one statement. The checks
          // stand before the first write and the taking of an id, so a refused create uses up
          // nothing.
          if (auto refusal = CheckClanName(args.name())) return void(done.refusal = refusal);
          if (args.tag().empty()) return void(done.refusal = ClanRefusal{kEmptyTagCode, "the clan has no tag"});
          if (Utf16Length(args.tag()) > kMaxTagLength || !IsClanText(args.tag()))
            return void(done.refusal = ClanRefusal{GameBackend::kBadRequestCode, "a clan tag has 1 to 3 characters"});
          if (auto refusal = CheckClanDetails(args.description(), args.badge())) return void(done.refusal = refusal);
          // Must equal one of the loaded languages exactly; an empty or unknown one is refused
          // here, whereas the search merely ignores it.
          if (std::find(languages_.begin(), languages_.end(), args.language()) == languages_.end())
            return void(done.refusal = ClanRefusal{GameBackend::kBadRequestCode, "no clan language " + QuotedForLog(args.language())});
          // Read inside the Write, so the balance that is checked is the one that is charged.
          std::optional<PlayerRecord> record = r.Player(playerId);
          if (!record) return void(done.refusal = ClanRefusal{GameBackend::kNotFoundCode, "no account " + playerId});
          // A repeat finds the player in the clan it made: refused, nothing charged again.
          if (MemberOf(db, playerId)) return void(done.refusal = ClanRefusal{GameBackend::kConflictCode, "already in a clan"});
          if (RankIndex(record->xp) < rules_.CreateClanConfig().MinRankIndex)
            return void(done.refusal = ClanRefusal{kRankCode, "the player's rank is below the one a clan needs"});
          const Product* product = backend_.store_->products.GetProductById(kCreateProduct);
          if (!product) return void(done.refusal = ClanRefusal{GameBackend::kUnknownProductCode, "no product clan.create"});
          // A product with a hard price is paid in hard currency, and any other in soft.
          const bool hard = product->Price.Hard > 0;
          // The price can depend on the player's tier. One below zero counts as 0, or making a
          // clan would add to the balance.
          const std::int64_t price = std::max<std::int64_t>(product->Price.Value(record->tier), 0);
          // A reference into the record, so the subtraction further down changes what PutPlayer
          // stores: with 500 held and a price of 300, the record is written back with 200. A price
          // equal to the balance is still affordable.
          std::int64_t& balance = hard ? record->hard : record->soft;
          if (price > balance)
            return void(done.refusal = ClanRefusal{GameBackend::kNotAffordableCode,
                                                    "a clan costs " + std::to_string(price) + ", " +
                                                        std::to_string(balance) + " held"});
          // NOCASE makes Wolves and wolves the same name, but SQLite folds only the ASCII letters
          // this way.
          SqliteStatement& taken = db.Prepare("SELECT 1 FROM clans WHERE name = ? COLLATE NOCASE");
          taken.Bind(1, args.name());
          const bool nameTaken = taken.Step();
          taken.Reset();
          if (nameTaken) return void(done.refusal = ClanRefusal{GameBackend::kConflictCode, "the clan name is taken"});
          // The charge, the clan and the founder's membership are written in the same change, so a
          // failed Write does not leave a player who paid without a clan.
          balance -= price;
          r.PutPlayer(*record);
          ClanRow clan;
          clan.id = "clan-" + std::to_string(r.Take("clan"));
          clan.name = args.name();
          clan.tag = args.tag();
          clan.description = args.description();
          clan.language = args.language();
          clan.autoJoin = args.autojoin();
          clan.allowApplication = args.allowapplication();
          // The badge reads as an empty message when none was sent, so whether there was one is
          // kept separately.
          clan.hasBadge = args.has_badge();
          clan.badge = args.badge();
          clan.league = ClanWarsData::LeagueBronze;
          clan.createdAt = now;
          PutClan(db, clan);
          db.Prepare("INSERT INTO clan_members (player_id, clan_id, role_index, joined_at) VALUES (?, ?, ?, ?)")
              .Bind(1, playerId)
              .Bind(2, clan.id)
              .Bind(3, std::int64_t{HighestRole()})
              .Bind(4, now)
              .Run();
          // The founder's applications to other clans end here, so none of them waits there for a
          // player who is already taken.
          db.Prepare("DELETE FROM clan_applications WHERE player_id = ?").Bind(1, playerId).Run();
          // pushTo stays empty: the founder is the only member and gets the clan in the answer.
          done.clanId = clan.id;
          *response->mutable_clan() = Message(db, clan, playerId, now);
        },
        [response] { return FrameworkReply::AnswerWith(*response); });
  });

  server.Route<protos::UpdateClanArgs>(BackendRoutes::ClanUpdateClan, [this](const FrameworkRequest& request,
                                                                              const protos::UpdateClanArgs& args) {
    auto response = std::make_shared<protos::UpdateClanResponse>();
    return Run(
        request, "updateClan",
        [&](SqliteDatabase& db, RecordsStore::Records&, const std::string& playerId, std::int64_t now, Change& done) {
          const std::optional<Membership> membership = MemberOf(db, playerId);
          if (!membership) return void(done.refusal = NotInClan());
          // Editing needs the highest role, and the clan is the one the player's membership names,
          // not one the request picks.
          if (membership->role < HighestRole()) return void(done.refusal = NotAllowed("edit the clan"));
          if (auto refusal = CheckClanName(args.name())) return void(done.refusal = refusal);
          if (auto refusal = CheckClanDetails(args.description(), args.badge())) return void(done.refusal = refusal);
          if (std::find(languages_.begin(), languages_.end(), args.language()) == languages_.end())
            return void(done.refusal = ClanRefusal{GameBackend::kBadRequestCode, "no clan language " + QuotedForLog(args.language())});
          std::optional<ClanRow> clan = ClanById(db, membership->clanId);
          if (!clan) return void(done.refusal = NotInClan());
          // The clan's own row is left out, so it can keep its name or change only the case, as
          // from wolves to Wolves.
          SqliteStatement& taken = db.Prepare("SELECT 1 FROM clans WHERE name = ?1 COLLATE NOCASE AND id <> ?2");
          taken.Bind(1, args.name()).Bind(2, clan->id);
          const bool nameTaken = taken.Step();
          taken.Reset();
          if (nameTaken) return void(done.refusal = ClanRefusal{GameBackend::kConflictCode, "the clan name is taken"});
          // The tag is not among the fields taken over, so a clan keeps the one it was made with.
          clan->name = args.name();
          clan->description = args.description();
          clan->language = args.language();
          clan->autoJoin = args.autojoin();
          clan->allowApplication = args.allowapplication();
          // An edit without a badge keeps the old one; there is no way to remove a badge here.
          if (args.has_badge()) {
            clan->badge = args.badge();
            clan->hasBadge = true;
          }
          PutClan(db, *clan);
          done.clanId = clan->id;
          // The other members get a push. The editor is taken off the list, since the answer
          // already brings the new clan.
          done.pushTo = MemberIds(db, clan->id);
          std::erase(done.pushTo, playerId);
          *response->mutable_clan() = Message(db, *clan, playerId, now);
        },
        [response] { return FrameworkReply::AnswerWith(*response); });
  });

  server.Route<protos::GetClanArgs>(BackendRoutes::ClanGetClan, [this](const FrameworkRequest& request,
                                                                        const protos::GetClanArgs& args) {
    std::string playerId;
    {
      std::lock_guard lock(backend_.mutex_);
      playerId = backend_.LoggedIn(request.connection);
    }
    if (playerId.empty()) return FrameworkReply::Error(GameBackend::kBadCredentialsCode, "Not logged in");
    // Empty after a Read that worked means there is no such clan; a Read that failed is reported
    // apart from this, as a storage error.
    std::optional<protos::GetClanResponse> response;
    const std::int64_t now = backend_.Now();
    if (!backend_.records_.Read([&](RecordsStore::Records& r) {
          // The clan need not be the player's own: for a stranger, Message leaves hasClan and
          // isOwnerPlayer unset.
          if (const std::optional<ClanRow> clan = ClanById(r.Database(), args.clanid())) {
            response.emplace();
            *response->mutable_clan() = Message(r.Database(), *clan, playerId, now);
          }
        }))
      return FrameworkReply::Error(GameBackend::kStorageCode, "The records could not be read");
    if (!response) {
      Logger::Error("[GameBackend] getClan of unknown clan {0}; refused", QuotedForLog(args.clanid()));
      return FrameworkReply::Error(GameBackend::kNotFoundCode, "No such clan");
    }
    return FrameworkReply::AnswerWith(*response);
  });

  // The clans whose name or tag holds the text, by honor; the privacy filter
  // "open" keeps the clans one joins at once, "request" the others.
  server.Route<protos::SearchClanArgs>(BackendRoutes::ClanSearchClan, [this](const FrameworkRequest& request,
                                                                              const protos::SearchClanArgs& args) {
    std::string playerId;
    {
      std::lock_guard lock(backend_.mutex_);
      playerId = backend_.LoggedIn(request.connection);
    }
    if (playerId.empty()) return FrameworkReply::Error(GameBackend::kBadCredentialsCode, "Not logged in");
    std::string input = args.input();
    // For a text of blanks only, find_first_not_of gives npos and everything is erased. The next
    // line then adds 1 to npos, which wraps to 0 and erases nothing more. "  wolf " becomes
    // "wolf".
    input.erase(0, input.find_first_not_of(" \t"));
    input.erase(input.find_last_not_of(" \t") + 1);
    if (input.empty() || input.size() > 64) return FrameworkReply::Error(GameBackend::kBadRequestCode, "No search text");
    // The condition is put together from fixed pieces only; what the player typed goes in as bound
    // parameters. A privacy filter other than the two known ones does not narrow the search.
    std::string where = "(name LIKE ?1 ESCAPE '\\' OR tag LIKE ?1 ESCAPE '\\')";
    if (args.privacyfilter() == "open") where += " AND auto_join = 1";
    else if (args.privacyfilter() == "request") where += " AND auto_join = 0";
    // A language that is not in the loaded list, the empty one included, means all languages and
    // is no error.
    const bool byLanguage = std::find(languages_.begin(), languages_.end(), args.languagefilter()) != languages_.end();
    if (byLanguage) where += " AND language = ?2";
    protos::SearchClanResponse response;
    const std::int64_t now = backend_.Now();
    if (!backend_.records_.Read([&](RecordsStore::Records& r) {
          SqliteDatabase& db = r.Database();
          SqliteStatement& rows =
              db.Prepare("SELECT id FROM clans WHERE " + where + " ORDER BY honor DESC, id LIMIT ?3");
          rows.Bind(1, Containing(input)).Bind(3, std::int64_t{kSearchLimit});
          // ?2 stands in the query only when a language is asked for, so it is bound only then;
          // the limit keeps the number ?3 in both cases.
          if (byLanguage) rows.Bind(2, args.languagefilter());
          // The ids are collected first, so this query is finished before ClanById and Message run
          // theirs on the same database. The order by honor carries over to the answer.
          std::vector<std::string> ids;
          while (rows.Step()) ids.push_back(rows.Text(0));
          for (const std::string& id : ids)
            if (const std::optional<ClanRow> clan = ClanById(db, id))
              *response.add_clans() = Message(db, *clan, playerId, now);
        }))
      return FrameworkReply::Error(GameBackend::kStorageCode, "The records could not be read");
    return FrameworkReply::AnswerWith(response);
  });

  // Clans the player could join now: not full, taking members or applications, by honor.
  server.On(BackendRoutes::ClanGetClanSuggestions, [this](const FrameworkRequest& request) {
    std::string playerId;
    {
      std::lock_guard lock(backend_.mutex_);
      playerId = backend_.LoggedIn(request.connection);
    }
    if (playerId.empty()) return FrameworkReply::Error(GameBackend::kBadCredentialsCode, "Not logged in");
    protos::SearchClanResponse response;
    const std::int64_t now = backend_.Now();
    if (!backend_.records_.Read([&](RecordsStore::Records& r) {
          SqliteDatabase& db = r.Database();
          // Equal honor is settled by the id, so the same records give the same list each time.
          // The member count is a subquery, so full clans drop out before the limit is applied and
          // do not use up places.
          SqliteStatement& rows = db.Prepare(
              "SELECT c.id FROM clans c WHERE (c.auto_join = 1 OR c.allow_application = 1)"
              " AND (SELECT count(*) FROM clan_members m WHERE m.clan_id = c.id) < ?1"
              " AND NOT EXISTS (SELECT 1 FROM clan_members m WHERE m.clan_id = c.id AND m.player_id = ?2)"
              " ORDER BY c.honor DESC, c.id LIMIT ?3");
          rows.Bind(1, std::int64_t{rules_.MaxMembers()}).Bind(2, playerId).Bind(3, std::int64_t{kSuggestionLimit});
          // Gathered before the clans are loaded, as in the search.
          std::vector<std::string> ids;
          while (rows.Step()) ids.push_back(rows.Text(0));
          for (const std::string& id : ids)
            if (const std::optional<ClanRow> clan = ClanById(db, id))
              *response.add_clans() = Message(db, *clan, playerId, now);
        }))
      return FrameworkReply::Error(GameBackend::kStorageCode, "The records could not be read");
    return FrameworkReply::AnswerWith(response);
  });

  server.Route<protos::JoinClanArgs>(BackendRoutes::ClanJoinClan, [this](const FrameworkRequest& request,
                                                                          const protos::JoinClanArgs& args) {
    auto response = std::make_shared<protos::JoinClanResponse>();
    return Run(
        request, "joinClan " + QuotedForLog(args.clanid()),
        [&](SqliteDatabase& db, RecordsStore::Records& r, const std::string& playerId, std::int64_t now, Change& done) {
          const std::optional<ClanRow> clan = ClanById(db, args.clanid());
          if (!clan) return void(done.refusal = ClanRefusal{GameBackend::kNotFoundCode, "no clan " + QuotedForLog(args.clanid())});
          const std::optional<Membership> membership = MemberOf(db, playerId);
          // A repeat of a join that took the player in is answered as the first was.
          if (membership && membership->clanId == clan->id) {
            response->set_success(true);
            response->set_approved(true);
            *response->mutable_clan() = Message(db, *clan, playerId, now);
            // clanId and pushTo are still empty, so Run pushes nothing for a repeated join. This
            // branch stands before the rank and size checks, which could otherwise refuse a player
            // who is already in.
            return;
          }
          if (membership) return void(done.refusal = ClanRefusal{GameBackend::kConflictCode, "already in a clan"});
          const std::optional<PlayerRecord> record = r.Player(playerId);
          if (!record) return void(done.refusal = ClanRefusal{GameBackend::kNotFoundCode, "no account " + playerId});
          if (RankIndex(record->xp) < rules_.JoinClanConfig().MinRankIndex)
            return void(done.refusal = ClanRefusal{kRankCode, "the player's rank is below the one the clan needs"});
          // Applies to applications as well: a full clan does not take any. The count is read in
          // the same change as the insert below.
          if (MemberCount(db, clan->id) >= rules_.MaxMembers())
            return void(done.refusal = ClanRefusal{GameBackend::kConflictCode, "the clan is full"});
          done.clanId = clan->id;
          // Joining at once goes before applying: with autoJoin set, allowApplication plays no
          // part, and with both off the clan is closed.
          if (clan->autoJoin) {
            // A new member starts in role 0, the lowest.
            db.Prepare("INSERT INTO clan_members (player_id, clan_id, role_index, joined_at) VALUES (?, ?, 0, ?)")
                .Bind(1, playerId)
                .Bind(2, clan->id)
                .Bind(3, now)
                .Run();
            // Once in a clan, the player's applications everywhere are void, including one to this
            // clan.
            db.Prepare("DELETE FROM clan_applications WHERE player_id = ?").Bind(1, playerId).Run();
            // Listed after the insert, so it holds the newcomer too, who is taken off again
            // because the answer brings the clan.
            done.pushTo = MemberIds(db, clan->id);
            std::erase(done.pushTo, playerId);
            response->set_success(true);
            response->set_approved(true);
            *response->mutable_clan() = Message(db, *clan, playerId, now);
            return;
          }
          if (!clan->allowApplication)
            return void(done.refusal = ClanRefusal{GameBackend::kForbiddenCode, "the clan takes no applications"});
          // In bytes, and looked at only here, since a player taken in at once leaves no message.
          if (args.message().size() > 256)
            return void(done.refusal = ClanRefusal{GameBackend::kBadRequestCode, "the message is too long"});
          // One application a clan: a repeat keeps the first.
          db.Prepare("INSERT OR IGNORE INTO clan_applications (clan_id, player_id, message, applied_at) VALUES (?, ?, ?, ?)")
              .Bind(1, clan->id)
              .Bind(2, playerId)
              .Bind(3, args.message())
              .Bind(4, now)
              .Run();
          // The members are told so that their list of applicants is up to date. The applicant is
          // no member, so there is nobody to take off the list.
          done.pushTo = MemberIds(db, clan->id);
          // Not a member yet: the answer's clan says so (no id, so the device keeps no clan id).
          response->set_success(true);
          // Success without approval tells the client that the application waits for a decision.
          response->set_approved(false);
          response->mutable_clan()->set_hasclan(false);
        },
        [response] { return FrameworkReply::AnswerWith(*response); });
  });

  server.Route<protos::CancelJoinClanArgs>(BackendRoutes::ClanCancelJoinClan, [this](const FrameworkRequest& request,
                                                                                      const protos::CancelJoinClanArgs& args) {
    return Run(
        request, "cancelJoinClan " + QuotedForLog(args.clanid()),
        [&](SqliteDatabase& db, RecordsStore::Records&, const std::string& playerId, std::int64_t, Change& done) {
          db.Prepare("DELETE FROM clan_applications WHERE clan_id = ? AND player_id = ?")
              .Bind(1, args.clanid())
              .Bind(2, playerId)
              .Run();
          // Changes counts the rows of the delete just run, so it must be read before another
          // statement writes. Zero means there was no such application, which saves a lookup
          // beforehand.
          if (db.Changes() == 0)
            return void(done.refusal = ClanRefusal{GameBackend::kNotFoundCode, "no application to " + QuotedForLog(args.clanid())});
          done.clanId = args.clanid();
          // The player who cancelled is not a member and so is not on this list; the answer alone
          // tells it.
          done.pushTo = MemberIds(db, args.clanid());
        },
        [] {
          protos::JoinClanResponse response;
          response.set_success(true);
          return FrameworkReply::AnswerWith(response);
        });
  });

  server.Route<protos::ApproveClanMemberApplicationArgs>(
      BackendRoutes::ClanApproveClanMemberApplication,
      [this](const FrameworkRequest& request, const protos::ApproveClanMemberApplicationArgs& args) {
        auto response = std::make_shared<protos::ApproveClanMemberApplicationResponse>();
        return Run(
            request, "approveClanMemberApplication " + QuotedForLog(args.applicantplayerid()),
            [&](SqliteDatabase& db, RecordsStore::Records&, const std::string& playerId, std::int64_t now, Change& done) {
              // The clan comes from the caller's own membership and not from the request, so a
              // member can only decide on applications to the clan it is in.
              const std::optional<Membership> membership = MemberOf(db, playerId);
              if (!membership) return void(done.refusal = NotInClan());
              if (!rules_.CanRoleApproveNewMembers(membership->role)) return void(done.refusal = NotAllowed("approve"));
              SqliteStatement& applied = db.Prepare("SELECT 1 FROM clan_applications WHERE clan_id = ? AND player_id = ?");
              applied.Bind(1, membership->clanId).Bind(2, args.applicantplayerid());
              // Only whether there is a row matters, so the statement is reset at once, before the
              // writes that follow.
              const bool found = applied.Step();
              applied.Reset();
              if (!found) return void(done.refusal = ClanRefusal{GameBackend::kNotFoundCode, "no such application"});
              if (MemberOf(db, args.applicantplayerid()))
                return void(done.refusal = ClanRefusal{GameBackend::kConflictCode, "the applicant is in a clan"});
              // Checked again although joinClan did so too, because the clan may have filled up
              // while the application waited.
              if (MemberCount(db, membership->clanId) >= rules_.MaxMembers())
                return void(done.refusal = ClanRefusal{GameBackend::kConflictCode, "the clan is full"});
              // The same row an automatic join writes: lowest role, joined now. Seniority
              // therefore counts from the approval and not from the application.
              db.Prepare("INSERT INTO clan_members (player_id, clan_id, role_index, joined_at) VALUES (?, ?, 0, ?)")
                  .Bind(1, args.applicantplayerid())
                  .Bind(2, membership->clanId)
                  .Bind(3, now)
                  .Run();
              // Its applications elsewhere are void now.
              db.Prepare("DELETE FROM clan_applications WHERE player_id = ?").Bind(1, args.applicantplayerid()).Run();
              done.clanId = membership->clanId;
              // Read after the insert, so the applicant is on the list and learns of the approval
              // by a push.
              done.pushTo = MemberIds(db, membership->clanId);
              std::erase(done.pushTo, playerId);
              if (const std::optional<ClanRow> clan = ClanById(db, membership->clanId))
                *response->mutable_clan() = Message(db, *clan, playerId, now);
            },
            [response] { return FrameworkReply::AnswerWith(*response); });
      });

  server.Route<protos::DenyClanMemberApplicationArgs>(
      BackendRoutes::ClanDenyClanMemberApplication,
      [this](const FrameworkRequest& request, const protos::DenyClanMemberApplicationArgs& args) {
        auto response = std::make_shared<protos::DenyClanMemberApplicationResponse>();
        return Run(
            request, "denyClanMemberApplication " + QuotedForLog(args.applicantplayerid()),
            [&](SqliteDatabase& db, RecordsStore::Records&, const std::string& playerId, std::int64_t now, Change& done) {
              const std::optional<Membership> membership = MemberOf(db, playerId);
              if (!membership) return void(done.refusal = NotInClan());
              // Denying needs the same right as approving.
              if (!rules_.CanRoleApproveNewMembers(membership->role)) return void(done.refusal = NotAllowed("deny"));
              db.Prepare("DELETE FROM clan_applications WHERE clan_id = ? AND player_id = ?")
                  .Bind(1, membership->clanId)
                  .Bind(2, args.applicantplayerid())
                  .Run();
              // Nothing deleted means the applicant never applied to this clan, or the application
              // was already decided or withdrawn.
              if (db.Changes() == 0)
                return void(done.refusal = ClanRefusal{GameBackend::kNotFoundCode, "no such application"});
              done.clanId = membership->clanId;
              // These are members only, so the applicant gets no push about the denial.
              done.pushTo = MemberIds(db, membership->clanId);
              std::erase(done.pushTo, playerId);
              // Read after the delete, so the clan in the answer no longer lists the applicant.
              if (const std::optional<ClanRow> clan = ClanById(db, membership->clanId))
                *response->mutable_clan() = Message(db, *clan, playerId, now);
            },
            [response] { return FrameworkReply::AnswerWith(*response); });
      });

  server.On(BackendRoutes::ClanLeaveClan, [this](const FrameworkRequest& request) {
    return Run(
        request, "leaveClan",
        [&](SqliteDatabase& db, RecordsStore::Records&, const std::string& playerId, std::int64_t, Change& done) {
          const std::optional<Membership> membership = MemberOf(db, playerId);
          if (!membership) return void(done.refusal = NotInClan());
          // Deleted before the members are listed, so pushTo holds just those who remain and the
          // leaver need not be taken off.
          db.Prepare("DELETE FROM clan_members WHERE player_id = ?").Bind(1, playerId).Run();
          done.clanId = membership->clanId;
          done.pushTo = MemberIds(db, membership->clanId);
          if (done.pushTo.empty()) {
            // The last one out: the clan is gone, its applications with it; its wars stay in the history.
            db.Prepare("DELETE FROM clans WHERE id = ?").Bind(1, membership->clanId).Run();
            db.Prepare("DELETE FROM clan_applications WHERE clan_id = ?").Bind(1, membership->clanId).Run();
            // pushTo is empty, so Run sends no push for the vanished clan.
            return;
          }
          // A clan keeps someone in its highest role: the senior of the next ones takes it.
          SqliteStatement& highest = db.Prepare("SELECT max(role_index) FROM clan_members WHERE clan_id = ?");
          highest.Bind(1, membership->clanId);
          // At least one member is left at this point, so max has a value to give.
          highest.Step();
          const std::int64_t top = highest.Int(0);
          highest.Reset();
          // With roles 0 to 3, say the only 3 leaves and 2, 2 and 0 remain: the highest left is 2,
          // so the one of the two who joined first is raised to 3 and the others keep their roles.
          // If another 3 is still there, nothing changes.
          if (top < HighestRole())
            db.Prepare(
                  "UPDATE clan_members SET role_index = ?1 WHERE player_id = (SELECT player_id FROM clan_members"
                  " WHERE clan_id = ?2 ORDER BY role_index DESC, joined_at, player_id LIMIT 1)")
                .Bind(1, std::int64_t{HighestRole()})
                .Bind(2, membership->clanId)
                .Run();
        },
        [] { return FrameworkReply::AnswerWith(protos::Response()); });
  });

  // Kick, promote and demote: the caller's role against the member's, by the client's own rules.
  enum class Act { Kick, Promote, Demote };
  // The shared body of the three routes. The clan goes into answerClan, and on success the reply
  // is an empty one, because each route wraps the clan in a response type of its own.
  const auto manage = [this](const FrameworkRequest& request, const std::string& route, const std::string& memberId,
                             Act act, const std::shared_ptr<protos::Clan>& answerClan) {
    return Run(
        request, route + " " + QuotedForLog(memberId),
        [&, act](SqliteDatabase& db, RecordsStore::Records&, const std::string& playerId, std::int64_t now,
                 Change& done) {
          const std::optional<Membership> membership = MemberOf(db, playerId);
          if (!membership) return void(done.refusal = NotInClan());
          // Stands before the role rules, so that they only ever compare two different members.
          if (memberId == playerId)
            return void(done.refusal = ClanRefusal{GameBackend::kBadRequestCode, "not on the player itself"});
          const std::optional<Membership> member = MemberOf(db, memberId);
          // A player in another clan and one in none get the same refusal.
          if (!member || member->clanId != membership->clanId)
            return void(done.refusal = ClanRefusal{GameBackend::kNotFoundCode, "no such member"});
          const std::int32_t mine = membership->role, theirs = member->role;
          done.clanId = membership->clanId;
          if (act == Act::Kick) {
            // Who may kick whom depends on both roles and is decided by the loaded rules, not by
            // this code.
            if (!rules_.CanRoleBanOther(mine, theirs)) return void(done.refusal = NotAllowed("kick that member"));
            db.Prepare("DELETE FROM clan_members WHERE player_id = ?").Bind(1, memberId).Run();
            // Read after the delete, so the kicked player is missing and is added by hand. In its
            // own push Message no longer finds it among the members and leaves hasClan unset.
            done.pushTo = MemberIds(db, membership->clanId);
            done.pushTo.push_back(memberId);  // told it is out
          } else {
            const bool up = act == Act::Promote;
            if (up ? !rules_.CanRolePromoteOther(mine, theirs) : !rules_.CanRoleDemoteOther(mine, theirs))
              return void(done.refusal = NotAllowed(up ? "promote that member" : "demote that member"));
            // Asked after the right to do it, so a caller without that right is refused for this
            // first. It keeps the new index within the list of roles.
            if (up ? !rules_.HasNextRole(theirs) : !rules_.HasPreviousRole(theirs))
              return void(done.refusal = ClanRefusal{GameBackend::kConflictCode,
                                                      up ? "the member holds the highest role" : "the member holds the lowest role"});
            // One step at a time: a member in role 1 goes to 2 when promoted and to 0 when
            // demoted.
            db.Prepare("UPDATE clan_members SET role_index = ? WHERE player_id = ?")
                .Bind(1, std::int64_t{theirs + (up ? 1 : -1)})
                .Bind(2, memberId)
                .Run();
            done.pushTo = MemberIds(db, membership->clanId);
          }
          // For all three acts the caller comes off the list, as it gets the clan in the answer.
          std::erase(done.pushTo, playerId);
          if (const std::optional<ClanRow> clan = ClanById(db, membership->clanId))
            *answerClan = Message(db, *clan, playerId, now);
        },
        [] { return FrameworkReply(); });
  };
  // `manage` is captured by value, since the local one is gone when Serve returns while the
  // handler is called later.
  server.Route<protos::KickMemberArgs>(BackendRoutes::ClanKickMember,
                                       [manage](const FrameworkRequest& request, const protos::KickMemberArgs& args) {
                                         auto clan = std::make_shared<protos::Clan>();
                                         FrameworkReply reply = manage(request, "kickMember", args.kickedplayerid(), Act::Kick, clan);
                                         // An error goes back as Run made it; only a success is
                                         // replaced by the route's own response, and only then is
                                         // `clan` filled for use.
                                         if (reply.isError) return reply;
                                         protos::KickMemberResponse response;
                                         *response.mutable_clan() = *clan;
                                         return FrameworkReply::AnswerWith(response);
                                       });
  server.Route<protos::PromoteClanMemberArgs>(
      BackendRoutes::ClanPromoteMember, [manage](const FrameworkRequest& request, const protos::PromoteClanMemberArgs& args) {
        auto clan = std::make_shared<protos::Clan>();
        FrameworkReply reply = manage(request, "promoteMember", args.memberplayerid(), Act::Promote, clan);
        // As for a kick, a refusal is passed on before the clan is looked at.
        if (reply.isError) return reply;
        protos::PromoteClanMemberResponse response;
        *response.mutable_clan() = *clan;
        return FrameworkReply::AnswerWith(response);
      });
  server.Route<protos::DemoteClanMemberArgs>(
      BackendRoutes::ClanDemoteMember, [manage](const FrameworkRequest& request, const protos::DemoteClanMemberArgs& args) {
        auto clan = std::make_shared<protos::Clan>();
        FrameworkReply reply = manage(request, "demoteMember", args.memberplayerid(), Act::Demote, clan);
        if (reply.isError) return reply;
        protos::DemoteClanMemberResponse response;
        *response.mutable_clan() = *clan;
        return FrameworkReply::AnswerWith(response);
      });

  // Development only: adds to the player's score in its clan's running war.
  server.Route<protos::ChangeClanScoreArgs>(BackendRoutes::ClanChangeScore, [this](const FrameworkRequest& request,
                                                                                    const protos::ChangeClanScoreArgs& args) {
    auto response = std::make_shared<protos::DemoteClanMemberResponse>();
    return Run(
        request, "changeScore " + std::to_string(args.score()),
        [&](SqliteDatabase& db, RecordsStore::Records& r, const std::string& playerId, std::int64_t now, Change& done) {
          // The first check, so without the option the refusal does not depend on the player's
          // clan or its war.
          if (!backend_.options_.cheats)
            return void(done.refusal = ClanRefusal{GameBackend::kForbiddenCode,
                                                    "a clan score is set only on a backend run with --cheats"});
          const std::optional<Membership> membership = MemberOf(db, playerId);
          if (!membership) return void(done.refusal = NotInClan());
          if (membership->clanId != args.clanid())
            return void(done.refusal = ClanRefusal{GameBackend::kForbiddenCode, "not the player's clan"});
          // Runs before the war is looked up, so the test below sees the war as Settle leaves it.
          Settle(db, membership->clanId, now, false);
          const std::optional<WarSide> war = LatestWar(db, membership->clanId);
          // A war counts as running when there is one, it has started and it is not settled; the
          // very second of startsAt already counts.
          if (!war || war->settledAt != 0 || now < war->startsAt)
            return void(done.refusal = ClanRefusal{GameBackend::kConflictCode, "the clan has no war running"});
          BookMatch(r, playerId, args.score(), now);
          done.clanId = membership->clanId;
          // The clan is read again after the booking, so the answer reflects it. pushTo stays
          // empty, so the other members are not told.
          if (const std::optional<ClanRow> clan = ClanById(db, membership->clanId))
            *response->mutable_clan() = Message(db, *clan, playerId, now);
        },
        [response] { return FrameworkReply::AnswerWith(*response); });
  });
}

}  // namespace cv
