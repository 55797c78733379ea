#pragma once
// The game backend's clans and clan wars (clan_routes.cpp, clan_war_routes.cpp).
//
// A clan is made for the price of "clan.create" at the player's tier by a
// player of at least the data set's `Clans.CreateClan.MinRankIndex`, who
// takes its highest role. An open clan (autoJoin) takes a player of at least
// `JoinClan.MinRankIndex` at once, up to `MaxMembers`; any other takes an
// application, which a member above the lowest role approves or denies. The
// role rules are the client's own (ClanData): the highest role edits the
// clan and may kick, promote and demote anyone; a role from the second
// highest down acts only on lower roles. Each change is one transaction, and
// the clan as it is then goes to its connected members as "clanStatusUpdate"
// (to a removed member too, without it in the list).
//
// A war pairs the clan of its highest-role member with the eligible clan of
// nearest honor; it waits until its start, runs until its end by the
// backend's clock (each booked match adds the player's experience gain to
// its clan's score), and is settled at the first look after its end or when
// finished: the result, the honor it gives or takes (`ClanWars.Honor`), and
// the chests each member of that moment claims once (`rewardCount` chests
// of the clan league's `ClanWars.RewardLevels` quality, drawn from the
// lootbox catalogue). Between wars "none" names the next start of the
// daily `ClanWars.Schedule`.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/model/game_data.h"
#include "authenticate.pb.h"
#include "clan.pb.h"
#include "platform/backend/framework_server.h"
#include "platform/files/json.h"
#include "tools/backend/records_store.h"

namespace cv {

class GameBackend;

class ClanRoutes {
 public:
  static constexpr const char* kCreateProduct = "clan.create";
  static constexpr const char* kEmptyNameCode = "CV-NAME-000";
  static constexpr const char* kNameLengthCode = "CV-NAME-001";
  static constexpr const char* kEmptyTagCode = "CV-TAG-000";
  static constexpr const char* kRankCode = "CV-RANK-000";
  static constexpr std::size_t kMinNameLength = 3;
  static constexpr std::size_t kMaxNameLength = 15;
  static constexpr std::size_t kMaxTagLength = 3;
  static constexpr int kSearchLimit = 50;
  static constexpr int kSuggestionLimit = 10;
  static constexpr int kHistoryLimit = 20;

  explicit ClanRoutes(GameBackend& backend) : backend_(backend) {}

  // The clan rules and the war settings of the document.
  void Load(const Json& document, const OrderedJson& ordered);
  void Serve();
  void ServeWars();

  // The player's clan as that player sees it; none outside a clan. Outside any transaction.
  std::optional<protos::Clan> ClanOf(const std::string& playerId);
  // The player's clan in a login snapshot, when it has one.
  void AddToSnapshot(const std::string& playerId, protos::AuthenticateResponse& snapshot);
  // Inside the transaction that books a match: the player's gain counts for its clan's running war.
  void BookMatch(RecordsStore::Records& records, const std::string& playerId, std::int64_t score, std::int64_t now);

  // A player's place in a clan.
  struct Membership {
    std::string clanId;
    std::int32_t role = 0;
    std::int64_t joinedAt = 0;
  };

 private:
  struct ClanRow {
    std::string id;
    std::string name;
    std::string tag;
    std::string description;
    std::string language;
    bool autoJoin = false;
    bool allowApplication = false;
    protos::ClanBadge badge;
    bool hasBadge = false;
    std::int64_t honor = 0;
    std::string league;
    std::int64_t createdAt = 0;
  };
  // One change of the records; a refusal rolls it back. `pushTo`: the players told the clan's state after it.
  struct Change {
    std::optional<std::pair<std::string, std::string>> refusal;  // code, message
    std::string clanId;
    std::vector<std::string> pushTo;
  };

  static std::optional<ClanRow> ClanById(SqliteDatabase& db, const std::string& id);
  static void PutClan(SqliteDatabase& db, const ClanRow& clan);
  static std::optional<Membership> MemberOf(SqliteDatabase& db, const std::string& playerId);
  static std::vector<std::string> MemberIds(SqliteDatabase& db, const std::string& clanId);
  static std::int64_t MemberCount(SqliteDatabase& db, const std::string& clanId);
  // The clan as `viewer` receives it: hasClan and isOwnerPlayer are the viewer's.
  protos::Clan Message(SqliteDatabase& db, const ClanRow& clan, const std::string& viewer, std::int64_t now) const;
  // The player's rank index by experience; -1 below the first.
  std::int32_t RankIndex(std::int64_t xp) const;
  std::int32_t HighestRole() const;
  std::int64_t EligibleUntil(std::int64_t members, std::int64_t now) const;

  using ChangeFn = std::function<void(SqliteDatabase&, RecordsStore::Records&, const std::string& playerId,
                                      std::int64_t now, Change&)>;
  // The logged-in player's change in one transaction (the answer is built inside it), then the pushes.
  FrameworkReply Run(const FrameworkRequest& request, const std::string& what, const ChangeFn& change,
                     const std::function<FrameworkReply()>& answer);
  // "clanStatusUpdate" with the clan as each of them sees it, to those connected.
  void Push(const std::string& clanId, const std::vector<std::string>& players);

  // Wars (clan_war_routes.cpp).
  struct WarSide {
    std::int64_t warId = 0;
    std::string clanId;
    std::string opponentId;
    std::int64_t startingHonor = 0;
    std::int64_t score = 0;
    std::string result;
    std::int32_t rewardCount = 0;
    std::int64_t startsAt = 0;
    std::int64_t endsAt = 0;
    std::string rewardLevel;
    std::int64_t settledAt = 0;
  };
  static std::optional<WarSide> LatestWar(SqliteDatabase& db, const std::string& clanId);
  static std::int64_t LiveScore(SqliteDatabase& db, std::int64_t warId, const std::string& clanId);
  // Settles the clan's war when its end has passed (or `force`); true when it did.
  bool Settle(SqliteDatabase& db, const std::string& clanId, std::int64_t now, bool force) const;
  std::int64_t NextScheduledStart(std::int64_t now) const;
  std::string RewardLevelOf(const std::string& league) const;

  GameBackend& backend_;
  ClanData rules_;
  ClanWarsData wars_;
  RankData ranks_;
  std::vector<std::string> languages_;
  struct Schedule {
    std::int32_t startHour = 18;
    std::int32_t startMinute = 0;
  } schedule_;
  std::int64_t honorForVictory_ = 10;
  std::int64_t honorForDefeat_ = -5;
  std::map<std::string, std::string> rewardLevels_;
};

}  // namespace cv
