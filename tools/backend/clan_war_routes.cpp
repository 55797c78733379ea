// The clan war routes: the war of the player's clan as the backend's clock
// has it, its history, the chests of a settled war, and starting and
// finishing a war.
#include <algorithm>

#include "shell/log/logger.h"
#include "base.pb.h"
#include "clan_war_info.pb.h"
#include "create_clan_war.pb.h"
#include "metagame/client/backend_routes.h"
#include "tools/backend/clan_routes.h"
#include "tools/backend/game_backend.h"

namespace cv {

namespace {

// Unix time counts no leap seconds, so each UTC day has this same length and midnight can be found
// by a remainder.
constexpr std::int64_t kDaySeconds = 86400;
// The longest war one may start, in minutes (a week).
constexpr std::int32_t kLongestWarMinutes = 7 * 24 * 60;

// The chests a war's scores earn, as the client counts them while it runs.
// A side that booked no match earns none: an empty war would otherwise hand
// every member of both clans free chests.
std::int32_t ChestsFor(std::int64_t score, std::int64_t opponent) {
  // The order of the tests matters, as each relies on the ones before it having failed. Against
  // 100, a score of 201 earns 3, 100 to 200 earns 2, 50 to 99 earns 1 and 49 earns none. Against
  // 0, any score above 0 earns 3. A draw with points gives both sides 2, though neither counts as
  // the winner.
  if (score <= 0) return 0;
  if (score > 2 * opponent) return 3;
  if (score >= opponent) return 2;
  if (2 * score >= opponent) return 1;
  return 0;
}

// The first unix second at hh:mm UTC at or after `now`.
std::int64_t NextAt(std::int64_t now, std::int32_t hour, std::int32_t minute) {
  // This is midnight of the day of `now`. The remainder is taken twice so that it stays between 0
  // and 86399 even for a negative time, where a single % in C++ would give a negative result.
  const std::int64_t day = now - ((now % kDaySeconds) + kDaySeconds) % kDaySeconds;
  const std::int64_t at = day + hour * 3600 + minute * 60;
  // A time already past moves to the next day. At 02:00:01, asking for 03:00 gives today's, and
  // asking for 01:00 gives tomorrow's. A time equal to `now` is returned as it is, so a war may
  // start at once.
  return at >= now ? at : at + kDaySeconds;
}

}  // namespace

// The added second makes the result lie strictly after `now`: at exactly the scheduled time the
// answer is tomorrow's start, not the present moment.
std::int64_t ClanRoutes::NextScheduledStart(std::int64_t now) const {
  return NextAt(now + 1, schedule_.startHour, schedule_.startMinute);
}

// A clan without a league is treated as being in the lowest named here, and a league without an
// entry in the table still gets a level, so the result is never empty for want of a match.
std::string ClanRoutes::RewardLevelOf(const std::string& league) const {
  const auto it = rewardLevels_.find(league.empty() ? ClanWarsData::LeagueBronze : league);
  return it != rewardLevels_.end() ? it->second : "Bronze";
}

// A new war is refused to a clan with an open one, and such a clan is not picked as an opponent.
// So only the newest war of a clan can be unsettled, and looking at the highest id is enough. A
// `settledAt` of 0 means it is still open.
std::optional<ClanRoutes::WarSide> ClanRoutes::LatestWar(SqliteDatabase& db, const std::string& clanId) {
  SqliteStatement& row = db.Prepare(
      "SELECT s.war_id, s.opponent_id, s.starting_honor, s.score, s.result, s.reward_count, w.starts_at, w.ends_at,"
      " w.reward_level, w.settled_at FROM clan_war_sides s JOIN clan_wars w ON w.id = s.war_id"
      " WHERE s.clan_id = ? ORDER BY s.war_id DESC LIMIT 1");
  row.Bind(1, clanId);
  if (!row.Step()) return std::nullopt;
  // The values are placed by position, so the SELECT list, these reads and the fields of WarSide
  // must change together. The clan id comes from the argument, which shifts the later columns by
  // one against the fields.
  WarSide side{row.Int(0), clanId,       row.Text(1), row.Int(2), row.Int(3), row.Text(4),
               static_cast<std::int32_t>(row.Int(5)), row.Int(6), row.Int(7), row.Text(8), row.Int(9)};
  // The statement belongs to the database object and is used again, so it is reset once its values
  // have been copied out.
  row.Reset();
  return side;
}

// The sum over no rows is null in SQL, and coalesce turns it into 0 for a clan that has not
// scored. An aggregate without grouping gives exactly one row, so the result of Step needs no
// check.
std::int64_t ClanRoutes::LiveScore(SqliteDatabase& db, std::int64_t warId, const std::string& clanId) {
  SqliteStatement& sum = db.Prepare("SELECT coalesce(sum(score), 0) FROM clan_war_scores WHERE war_id = ? AND clan_id = ?");
  sum.Bind(1, warId).Bind(2, clanId);
  sum.Step();
  const std::int64_t score = sum.Int(0);
  sum.Reset();
  return score;
}

// No timer ends a war: the routes call this before they read, and the first call at or after the
// end settles it. Both sides are closed together, so the opponent's next look finds nothing to do.
// `force` skips the check of the end time. The result is true only for the call that did the
// settling.
bool ClanRoutes::Settle(SqliteDatabase& db, const std::string& clanId, std::int64_t now, bool force) const {
  const std::optional<WarSide> war = LatestWar(db, clanId);
  if (!war || war->settledAt != 0 || (!force && now < war->endsAt)) return false;
  // Both totals are taken from the players' scores before anything is written, so the two sides
  // are judged by the same pair of numbers.
  const std::int64_t score = LiveScore(db, war->warId, clanId);
  const std::int64_t opponentScore = LiveScore(db, war->warId, war->opponentId);
  // A draw is no victory for either.
  const std::pair<std::string, std::int64_t> sides[] = {{clanId, score - opponentScore},
                                                        {war->opponentId, opponentScore - score}};
  for (const auto& [side, lead] : sides) {
    // With 300 against 100 the leads are 200 and -200, one victory and one defeat. In a draw both
    // are 0, and both sides are stored as defeats.
    const bool won = lead > 0;
    const std::int64_t own = side == clanId ? score : opponentScore;
    const std::int64_t other = side == clanId ? opponentScore : score;
    db.Prepare("UPDATE clan_war_sides SET score = ?, result = ?, reward_count = ? WHERE clan_id = ? AND war_id = ?")
        .Bind(1, own)
        .Bind(2, won ? "victory" : "defeat")
        .Bind(3, std::int64_t{ChestsFor(own, other)})
        .Bind(4, side)
        .Bind(5, war->warId)
        .Run();
    // The floor of 0 is applied in the statement itself: a clan with less honor than it would lose
    // ends at 0 and not below.
    db.Prepare("UPDATE clans SET honor = max(honor + ?, 0) WHERE id = ?")
        .Bind(1, won ? honorForVictory_ : honorForDefeat_)
        .Bind(2, side)
        .Run();
    // The members of this moment claim its chests, each once.
    db.Prepare(
          "INSERT OR IGNORE INTO clan_war_claims (war_id, player_id, clan_id, claimed)"
          " SELECT ?1, player_id, clan_id, 0 FROM clan_members WHERE clan_id = ?2")
        .Bind(1, war->warId)
        .Bind(2, side)
        .Run();
  }
  // A nonzero `settled_at` is what closes the war to all later calls. The end only ever moves
  // back: a war due to end at 04:00 and finished at 03:01 ends at 03:01, while one settled hours
  // late keeps its planned end.
  db.Prepare("UPDATE clan_wars SET settled_at = ?1, ends_at = min(ends_at, ?1) WHERE id = ?2")
      .Bind(1, now)
      .Bind(2, war->warId)
      .Run();
  return true;
}

// A player without a clan, or whose clan has no running war, is an ordinary case here and is
// passed over without an error, since matches are played outside wars too.
void ClanRoutes::BookMatch(RecordsStore::Records& records, const std::string& playerId, std::int64_t score,
                           std::int64_t now) {
  // Nothing is booked for zero or less, so a match can never lower a clan's score.
  if (score <= 0) return;
  SqliteDatabase& db = records.Database();
  const std::optional<Membership> membership = MemberOf(db, playerId);
  if (!membership) return;
  const std::optional<WarSide> war = LatestWar(db, membership->clanId);
  // The start counts and the end does not: for a war from 01:00 to 02:00, a match booked at
  // 02:00:00 is too late. This holds even if no request has settled the war yet.
  if (!war || war->settledAt != 0 || now < war->startsAt || now >= war->endsAt) return;
  // Each player has one row for a war, to which later matches add: 250 and then 50 leave one row
  // of 300. The clan's total is the sum of these rows.
  db.Prepare(
        "INSERT INTO clan_war_scores (war_id, player_id, clan_id, score) VALUES (?1, ?2, ?3, ?4)"
        " ON CONFLICT (war_id, player_id) DO UPDATE SET score = score + ?4, clan_id = ?3")
      .Bind(1, war->warId)
      .Bind(2, playerId)
      .Bind(3, membership->clanId)
      .Bind(4, score)
      .Run();
}

// Each route hands Run two functions: one that does the work on the records and may set a refusal,
// and one that builds the reply. A message that must reach the second from the first is held by a
// shared pointer.
void ClanRoutes::ServeWars() {
  FrameworkServer& server = *backend_.server_;

  // The opponent's side of a war message.
  const auto opponent = [this](SqliteDatabase& db, const std::string& opponentId, auto& message) {
    // The id is set before the look-up, so a war against a clan that no longer exists still names
    // it, with the other fields left at their defaults. `message` is generic because the war info
    // and the history entry share these setters.
    message.set_opponentid(opponentId);
    const std::optional<ClanRow> clan = ClanById(db, opponentId);
    if (!clan) return;
    message.set_opponentname(clan->name);
    message.set_opponenttag(clan->tag);
    // Honor is stored in 64 bits and sent in 32, so it is limited to what fits rather than
    // wrapped.
    message.set_opponenthonor(static_cast<std::int32_t>(std::clamp<std::int64_t>(clan->honor, 0, INT32_MAX)));
    message.set_opponentmembers(static_cast<std::int32_t>(MemberCount(db, opponentId)));
    if (clan->hasBadge) *message.mutable_opponentbadge() = clan->badge;
  };

  // The request carries no clan: it is always the war of the clan the player is in now.
  server.On(BackendRoutes::ClanWarsGetInfo, [this, opponent](const FrameworkRequest& request) {
    auto info = std::make_shared<protos::ClanWarInfo>();
    return Run(
        request, "clanWars.getInfo",
        [&](SqliteDatabase& db, RecordsStore::Records&, const std::string& playerId, std::int64_t now, Change& done) {
          const std::optional<Membership> membership = MemberOf(db, playerId);
          if (!membership) return void(done.refusal = std::pair<std::string, std::string>{GameBackend::kConflictCode, "the player is in no clan"});
          // The settling must come before the read below, or a war that has just ended would be
          // reported as ongoing.
          Settle(db, membership->clanId, now, false);
          const std::optional<WarSide> war = LatestWar(db, membership->clanId);
          // A settled war is shown only to a player with an unclaimed row for it. One who joined
          // after the settling has no row, and sees no war at all.
          bool claimable = false;
          if (war && war->settledAt != 0) {
            SqliteStatement& claim = db.Prepare("SELECT claimed FROM clan_war_claims WHERE war_id = ? AND player_id = ?");
            claim.Bind(1, war->warId).Bind(2, playerId);
            claimable = claim.Step() && claim.Int(0) == 0;
            claim.Reset();
          }
          if (!war || (war->settledAt != 0 && !claimable)) {
            info->set_status("none");
            info->set_nexteventdate(NextScheduledStart(now));
            return;
          }
          const bool settled = war->settledAt != 0;
          // The stored result doubles as the status on the wire. An open war past its end cannot
          // reach this line, as it was settled above, so the clock only has to tell waiting from
          // ongoing.
          info->set_status(settled ? war->result : now < war->startsAt ? "waiting" : "ongoing");
          info->set_nexteventdate(war->startsAt);
          info->set_enddate(war->endsAt);
          info->set_score(settled ? war->score : LiveScore(db, war->warId, membership->clanId));
          // The opponent may have gone on to another war since, so its latest side counts only if
          // it is of this war. Otherwise the score is summed again from the players' rows.
          const std::optional<WarSide> other = LatestWar(db, war->opponentId);
          info->set_opponentscore(settled && other && other->warId == war->warId ? other->score
                                                                                  : LiveScore(db, war->warId, war->opponentId));
          opponent(db, war->opponentId, *info);
          info->set_rewardlevel(war->rewardLevel);
          // While the war runs this is a forecast by the same rule that settles it: at 300 to 100
          // it already shows 3.
          info->set_rewardcount(settled ? war->rewardCount : ChestsFor(info->score(), info->opponentscore()));
          info->set_startinghonor(static_cast<std::int32_t>(std::clamp<std::int64_t>(war->startingHonor, 0, INT32_MAX)));
          // The ranking of both clans' players: those who scored, then the members who have not yet.
          SqliteStatement& scores = db.Prepare(
              "SELECT s.player_id, s.clan_id, p.name, s.score FROM clan_war_scores s JOIN players p ON p.id = s.player_id"
              " WHERE s.war_id = ? ORDER BY s.score DESC, s.player_id");
          scores.Bind(1, war->warId);
          // The ids already listed are kept, so that the members added below do not appear a
          // second time.
          std::vector<std::string> listed;
          while (scores.Step()) {
            protos::ClanWarPlayerInfo* row = info->add_contributions();
            row->set_id(scores.Text(0));
            row->set_clanid(scores.Text(1));
            row->set_name(scores.Text(2));
            row->set_score(scores.Int(3));
            listed.push_back(row->id());
          }
          // Members without a score are added only while the war is open. A settled war lists just
          // those who scored.
          if (!settled) {
            SqliteStatement& members = db.Prepare(
                "SELECT m.player_id, m.clan_id, p.name FROM clan_members m JOIN players p ON p.id = m.player_id"
                " WHERE m.clan_id IN (?1, ?2) ORDER BY m.clan_id, m.joined_at, m.player_id");
            members.Bind(1, membership->clanId).Bind(2, war->opponentId);
            while (members.Step()) {
              if (std::find(listed.begin(), listed.end(), members.Text(0)) != listed.end()) continue;
              protos::ClanWarPlayerInfo* row = info->add_contributions();
              row->set_id(members.Text(0));
              row->set_clanid(members.Text(1));
              row->set_name(members.Text(2));
            }
          }
          done.clanId = membership->clanId;
        },
        [info] { return FrameworkReply::AnswerWith(*info); });
  });

  server.Route<protos::GetClanWarsHistoryArgs>(
      BackendRoutes::ClanWarsGetHistory,
      [this, opponent](const FrameworkRequest& request, const protos::GetClanWarsHistoryArgs& args) {
        auto history = std::make_shared<protos::ClanWarsHistory>();
        return Run(
            request, "clanWars.getHistory " + QuotedForLog(args.clanid()),
            [&](SqliteDatabase& db, RecordsStore::Records&, const std::string&, std::int64_t now, Change& done) {
              // The clan asked about need not be the player's own; it only has to exist.
              if (!ClanById(db, args.clanid()))
                return void(done.refusal = std::pair<std::string, std::string>{GameBackend::kNotFoundCode, "no clan " + QuotedForLog(args.clanid())});
              // A war that has run out but that no one has looked at yet is settled here, so that
              // it is already in this list.
              Settle(db, args.clanid(), now, false);
              // Only settled wars are history, the newest first and no more than the limit.
              SqliteStatement& rows = db.Prepare(
                  "SELECT s.war_id, s.opponent_id, s.score, s.result, w.starts_at, w.ends_at FROM clan_war_sides s"
                  " JOIN clan_wars w ON w.id = s.war_id WHERE s.clan_id = ? AND w.settled_at <> 0"
                  " ORDER BY s.war_id DESC LIMIT ?");
              rows.Bind(1, args.clanid()).Bind(2, std::int64_t{kHistoryLimit});
              struct Row {
                std::int64_t warId;
                std::string opponentId;
                std::int64_t score;
                std::string result;
                std::int64_t startsAt, endsAt;
              };
              // The rows are all read out before the loop below, which runs further queries for
              // each of them.
              std::vector<Row> past;
              while (rows.Step())
                past.push_back({rows.Int(0), rows.Text(1), rows.Int(2), rows.Text(3), rows.Int(4), rows.Int(5)});
              for (const Row& war : past) {
                protos::ClanWarsHistoryEntry* entry = history->add_entries();
                entry->set_startdate(war.startsAt);
                entry->set_enddate(war.endsAt);
                entry->set_result(war.result);
                entry->set_score(war.score);
                // The opponent's side is looked up by the war's id and not as its latest, since it
                // may have fought others since. If the row is missing, the score stays unset.
                SqliteStatement& other = db.Prepare("SELECT score FROM clan_war_sides WHERE clan_id = ? AND war_id = ?");
                other.Bind(1, war.opponentId).Bind(2, war.warId);
                if (other.Step()) entry->set_opponentscore(other.Int(0));
                other.Reset();
                opponent(db, war.opponentId, *entry);
              }
            },
            [history] { return FrameworkReply::AnswerWith(*history); });
      });

  server.Route<protos::GetClanWarsHistoryArgs>(
      BackendRoutes::ClanWarsClaimRewards,
      [this](const FrameworkRequest& request, const protos::GetClanWarsHistoryArgs& args) {
        auto rewards = std::make_shared<protos::ClanWarRewards>();
        return Run(
            request, "clanWars.claimRewards " + QuotedForLog(args.clanid()),
            [&](SqliteDatabase& db, RecordsStore::Records& r, const std::string& playerId, std::int64_t now, Change& done) {
              using Refusal = std::pair<std::string, std::string>;
              // The clan in the request must be the one the player is in now, so a player who has
              // left can no longer claim through the old clan.
              const std::optional<Membership> membership = MemberOf(db, playerId);
              if (!membership || membership->clanId != args.clanid())
                return void(done.refusal = Refusal{GameBackend::kForbiddenCode, "not the player's clan"});
              Settle(db, membership->clanId, now, false);
              const std::optional<WarSide> war = LatestWar(db, membership->clanId);
              bool claimable = false;
              if (war && war->settledAt != 0) {
                // The clan is part of the search because both sides share the war's id. A player
                // who moves to the opponent after the settling has a row for this war, but under
                // the former clan, and must not claim the new clan's chests with it.
                SqliteStatement& claim =
                    db.Prepare("SELECT claimed FROM clan_war_claims WHERE war_id = ? AND player_id = ? AND clan_id = ?");
                claim.Bind(1, war->warId).Bind(2, playerId).Bind(3, membership->clanId);
                claimable = claim.Step() && claim.Int(0) == 0;
                claim.Reset();
              }
              // A repeat finds the chests claimed: nothing is given twice.
              if (!claimable) return void(done.refusal = Refusal{GameBackend::kConflictCode, "no war rewards to claim"});
              std::optional<PlayerRecord> record = r.Player(playerId);
              if (!record) return void(done.refusal = Refusal{GameBackend::kNotFoundCode, "no account " + playerId});
              // A missing quality is refused only if there are chests to give. With a count of 0
              // the loop below does not run, so the null pointer is never used and the claim still
              // succeeds.
              const LootboxQualityConfig* quality = backend_.store_->lootboxes.RemoteConfig().Qualities.Find(war->rewardLevel);
              if (war->rewardCount > 0 && !quality)
                return void(done.refusal = Refusal{GameBackend::kNotFoundCode, "no lootbox " + war->rewardLevel});
              // Each chest is drawn separately, and the same rewards go into the answer and into
              // the record, so the device is told exactly what it was given.
              for (std::int32_t i = 0; i < war->rewardCount; ++i) {
                protos::ClanWarLootbox* box = rewards->add_lootboxes();
                box->set_quality(war->rewardLevel);
                *box->mutable_rewards() = backend_.DrawLootbox(quality->Rewards);
                GameBackend::Grant(*record, box->rewards());
              }
              // Up to here only a copy of the player's record has changed. This stores it, and the
              // claim is marked right after, once every refusal is behind.
              r.PutPlayer(*record);
              db.Prepare("UPDATE clan_war_claims SET claimed = 1 WHERE war_id = ? AND player_id = ?")
                  .Bind(1, war->warId)
                  .Bind(2, playerId)
                  .Run();
              done.clanId = membership->clanId;
            },
            [rewards] { return FrameworkReply::AnswerWith(*rewards); });
      });

  // A war for the clan of its highest role, against the eligible clan of nearest honor.
  server.Route<protos::CreateClanWarArgs>(
      BackendRoutes::ClanWarsCreateClanWar, [this](const FrameworkRequest& request, const protos::CreateClanWarArgs& args) {
        return Run(
            request, "clanWars.createClanWar " + QuotedForLog(args.clanid()),
            [&](SqliteDatabase& db, RecordsStore::Records&, const std::string& playerId, std::int64_t now, Change& done) {
              using Refusal = std::pair<std::string, std::string>;
              const std::optional<Membership> membership = MemberOf(db, playerId);
              if (!membership || membership->clanId != args.clanid())
                return void(done.refusal = Refusal{GameBackend::kForbiddenCode, "not the player's clan"});
              // Roles are numbered upward, so anything below the highest is refused.
              if (membership->role < HighestRole())
                return void(done.refusal = Refusal{GameBackend::kForbiddenCode, "the player's role may not start a war"});
              if (args.starthour() < 0 || args.starthour() > 23 || args.startminute() < 0 || args.startminute() > 59 ||
                  args.duration() <= 0 || args.duration() > kLongestWarMinutes)
                return void(done.refusal = Refusal{GameBackend::kBadRequestCode,
                                                   "a war starts at hh:mm UTC and lasts 1 to 10080 minutes"});
              // The clan's own war may have run out without anyone looking. Settling it first
              // keeps it from blocking the new one.
              Settle(db, membership->clanId, now, false);
              if (const auto war = LatestWar(db, membership->clanId); war && war->settledAt == 0)
                return void(done.refusal = Refusal{GameBackend::kConflictCode, "the clan is at war already"});
              // At least one member is required even if the data set asks for none, so an empty
              // clan can never be drawn into a war.
              const std::int64_t needed = std::max<std::int64_t>(wars_.Eligibility().MinActiveMembers, 1);
              if (MemberCount(db, membership->clanId) < needed)
                return void(done.refusal = Refusal{GameBackend::kConflictCode, "the clan has too few members for a war"});
              const std::optional<ClanRow> clan = ClanById(db, membership->clanId);
              if (!clan) return void(done.refusal = Refusal{GameBackend::kNotFoundCode, "no clan " + QuotedForLog(args.clanid())});
              // Clans whose last war is settled (or who had none), with enough members.
              SqliteStatement& candidates = db.Prepare(
                  "SELECT c.id, c.honor FROM clans c WHERE c.id <> ?1"
                  " AND (SELECT count(*) FROM clan_members m WHERE m.clan_id = c.id) >= ?2"
                  " AND NOT EXISTS (SELECT 1 FROM clan_war_sides s JOIN clan_wars w ON w.id = s.war_id"
                  "   WHERE s.clan_id = c.id AND w.settled_at = 0)"
                  " ORDER BY abs(c.honor - ?3), c.id LIMIT 1");
              candidates.Bind(1, clan->id).Bind(2, needed).Bind(3, clan->honor);
              if (!candidates.Step())
                return void(done.refusal = Refusal{GameBackend::kConflictCode, "no clan to fight"});
              // Both values are copied out before the reset, as they are still needed for the two
              // side rows.
              const std::string opponentId = candidates.Text(0);
              const std::int64_t opponentHonor = candidates.Int(1);
              candidates.Reset();
              // A time of day that has already passed means tomorrow, so a war never starts in the
              // past.
              const std::int64_t startsAt = NextAt(now, args.starthour(), args.startminute());
              // The reward level is fixed now, from the league of the clan that starts the war,
              // and holds for both sides. The duration is widened before it is turned into
              // seconds: 60 minutes give an end 3600 seconds after the start.
              db.Prepare("INSERT INTO clan_wars (starts_at, ends_at, reward_level) VALUES (?, ?, ?)")
                  .Bind(1, startsAt)
                  .Bind(2, startsAt + std::int64_t{args.duration()} * 60)
                  .Bind(3, RewardLevelOf(clan->league))
                  .Run();
              // The new war's id must be read before the side rows are inserted, since an insert
              // can change what this returns.
              SqliteStatement& id = db.Prepare("SELECT last_insert_rowid()");
              id.Step();
              const std::int64_t warId = id.Int(0);
              id.Reset();
              // Each clan gets a row with the other as its opponent, so either can find the war
              // from its own side. The honor is copied as it stands now, because settling the war
              // changes it.
              for (const auto& [side, other, honor] :
                   {std::tuple{clan->id, opponentId, clan->honor}, std::tuple{opponentId, clan->id, opponentHonor}})
                db.Prepare("INSERT INTO clan_war_sides (clan_id, war_id, opponent_id, starting_honor) VALUES (?, ?, ?, ?)")
                    .Bind(1, side)
                    .Bind(2, warId)
                    .Bind(3, other)
                    .Bind(4, honor)
                    .Run();
              done.clanId = clan->id;
            },
            [] { return FrameworkReply::AnswerWith(protos::Response()); });
      });

  server.Route<protos::GetClanWarsHistoryArgs>(
      BackendRoutes::ClanWarsFinishClanWar, [this](const FrameworkRequest& request, const protos::GetClanWarsHistoryArgs& args) {
        return Run(
            request, "clanWars.finishClanWar " + QuotedForLog(args.clanid()),
            [&](SqliteDatabase& db, RecordsStore::Records&, const std::string& playerId, std::int64_t now, Change& done) {
              using Refusal = std::pair<std::string, std::string>;
              // Development only: no screen ends a war early.
              if (!backend_.options_.cheats)
                return void(done.refusal = Refusal{GameBackend::kForbiddenCode,
                                                   "a war is finished early only on a backend run with --cheats"});
              const std::optional<Membership> membership = MemberOf(db, playerId);
              if (!membership || membership->clanId != args.clanid())
                return void(done.refusal = Refusal{GameBackend::kForbiddenCode, "not the player's clan"});
              if (membership->role < HighestRole())
                return void(done.refusal = Refusal{GameBackend::kForbiddenCode, "the player's role may not end a war"});
              // Forced, this fails only when the clan has no open war, so its false result can be
              // reported as just that.
              if (!Settle(db, membership->clanId, now, true))
                return void(done.refusal = Refusal{GameBackend::kConflictCode, "the clan is at no war"});
              done.clanId = membership->clanId;
            },
            [] { return FrameworkReply::AnswerWith(protos::Response()); });
      });
}

}  // namespace cv
