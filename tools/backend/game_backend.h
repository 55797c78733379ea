#pragma once
// corvantis-backend's service: the least a real session needs of the game
// backend, on the framework protocol (platform/backend/frame.h) over TLS.
//
//   route                                         answer
//   metagame.authenticationHandler.createAccount  a new account "p<N>" with a fresh token; its snapshot
//   metagame.authenticationHandler.authenticate   the snapshot of a known account and its token
//   metagame.configurationHandler.getConfigs      the "corvantis" document, when its SHA-1 differs
//   metagame.matchmakingHandler.findMatch         queued (until its connection closes); later the push
//                                                 client.matchmakingHandler.matchFound
//   metagame.matchmakingHandler.cancelMatchmaking out of the queue
//   metagame.matchmakingHandler.getIPsPerRegion   the match server's host under "na"
//
// and, joined to the backend cluster as a server of type "metagame":
//
//   metagame.matchRemote.getMatchInfo    the roster the matchmaking formed, with the document
//   metagame.matchRemote.endMatch        the results booked (xp, currencies, battles, used
//                                        consumables, the rewards of ranks the xp reaches, as
//                                        the device's end screen adds them); a lootbox for
//                                        each winner with room for it
//   metagame.matchRemote.instantRespawn  granted
//
// The fuel follows the document's "Energy": a match formed takes its
// charges from each of its players (a recharge starts when the tank was
// full), a charge comes back each recharge period up to the maximum, and a
// rank reached fills the tank, as the device keeps it between logins.
//
// The records are a SQLite database (records_store.h): each request that
// changes anything is one transaction, answered with success only once it
// committed. A match is stored from its formation; "endMatch" books a match
// formed here and not yet ended, for every human seat of its roster exactly
// once, within what the document's "Scores" can give in the time since it
// formed (per second of it, one of each scoring event; the finished match's
// soft currency; no hard currency), using no more of a consumable than the
// seat carried. Anything else is refused and logged, and nothing is booked;
// a repeat of a booked result gets the first answer.
//
// Requests come on the server's I/O threads and the cluster's workers: one
// lock guards the sessions and the queue, the store has its own. A request
// that does not parse, or names what is not there, is logged and refused.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "end_match.pb.h"
#include "find_match.pb.h"
#include "get_match_info.pb.h"
#include "protos/authenticate_args.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/get_configs_args.pb.h"
#include "change_name.pb.h"
#include "protos/associate_account_to_player_args.pb.h"
#include "protos/get_player_by_provider_args.pb.h"
#include "quest.pb.h"
#include "change_flag.pb.h"
#include "change_xp.pb.h"
#include "profile.pb.h"
#include "switch_account.pb.h"
#include "update_onboarding.pb.h"
#include "claim_lootbox_rewards.pb.h"
#include "free_item.pb.h"
#include "start_lootbox_delivery.pb.h"
#include "claim_aircraft_upgrade.pb.h"
#include "combat/data/aircraft_upgrade_info.h"
#include "combat/data/catalogues.h"
#include "player_aircraft.pb.h"
#include "consume_consumables.pb.h"
#include "direct_purchase.pb.h"
#include "metagame/data/economy_data.h"
#include "metagame/data/item_data.h"
#include "app/model/leagues_data.h"
#include "purchase_aircraft.pb.h"
#include "purchase_aircraft_upgrade.pb.h"
#include "purchase_decal.pb.h"
#include "purchase_lootbox.pb.h"
#include "purchase_lootbox_instant_open.pb.h"
#include "purchase_paint_job.pb.h"
#include "rewards.pb.h"
#include "select_aircraft.pb.h"
#include "select_decal.pb.h"
#include "select_paint_job.pb.h"
#include "platform/backend/framework_server.h"
#include "platform/cluster/velmora_cluster.h"
#include "tools/backend/backend_records.h"
#include "tools/backend/matchmaker.h"
#include "tools/backend/records_store.h"

namespace cv {

class ClanRoutes;

// What a new account starts with.
struct StartingAccount {
  std::int64_t hard = 25;
  std::int64_t soft = 500;
  std::int64_t energy = 5;
  std::string aircraftId = "aircraft_a";
  std::map<std::string, std::int32_t> consumables = {
      {"missile_fast", 3}, {"missile_strong", 3}, {"missile_tracking", 3}, {"flare", 5}};
  // The onboarding record a new account starts with; empty: the guided first run.
  std::map<std::string, std::int32_t> onboarding;
  // The qualities of the lootboxes a new account holds: the guided first run
  // leads the player to unlock and claim the tutorial one.
  std::vector<std::string> lootboxes = {"Tutorial"};
  // The tutorial quest (the data set's "PlayPracticeMatches" template), which
  // the guided first run's practice matches fill and leads the player to claim.
  bool tutorialQuest = true;
};

// A record with every step of the guided first run done, and the marker of a
// finished guide: for rounds that go straight to an online match.
std::map<std::string, std::int32_t> CompleteOnboardingRecord();
// A new account past the guide (corvantis-backend --onboarded): every step
// recorded, and neither the tutorial lootbox nor the tutorial quest.
StartingAccount OnboardedStartingAccount();

struct GameBackendOptions {
  // The SQLite database; a JSON records file beside it (FILE.json) is imported once.
  std::filesystem::path recordsFile;
  FrameworkServerSettings server;
  // The "corvantis" document: the text of one JSON object.
  std::string document;
  std::string matchHost = "127.0.0.1";
  int matchPort = 0;
  MatchmakerSettings matchmaking;
  StartingAccount starting;
  // The quality of the lootbox each winner gets.
  std::string lootboxQuality = "Bronze";
  // The cluster; no membership without etcdUrl and one of the transports.
  std::string natsUrl;
  std::string etcdUrl;
  // Set: joins over gRPC, served on its host and port, instead of NATS.
  std::optional<velmora::GrpcConfig> grpc;
  std::string serverId = "metagame-1";
  // Unix seconds now; the system clock when empty.
  std::function<std::int64_t()> clock;
  std::string etcdPrefix = "cor-vantis/";
  std::string stack = "default";
  // The key of the local sign-in provider ("local"): a user's token is the
  // HMAC-SHA256 of its user id under it (LocalProviderToken). No provider when empty.
  std::string localProviderKey;
  // A player queued this long without a match is told "matchError" and leaves the queue; none when zero.
  std::chrono::milliseconds queueTimeout{0};
  // Development only: "changeXP" sets a player's experience.
  bool cheats = false;
  // The seed of the lootbox draws; a random one when empty.
  std::optional<std::uint64_t> lootboxSeed;
};

class GameBackend {
 public:
  using Log = std::function<void(const std::string&)>;

  static constexpr const char* kBadCredentialsCode = "CV-401";
  static constexpr const char* kBadRequestCode = "CV-400";
  static constexpr const char* kStorageCode = "CV-500";
  // The player cannot afford it (the client's own code for it).
  static constexpr const char* kNotAffordableCode = "CV-CURR-000";
  // No product of that id in the data set (the client's own code for it).
  static constexpr const char* kUnknownProductCode = "CV-PURC-000";
  // An id the data set or the player's records do not hold.
  static constexpr const char* kNotFoundCode = "CV-404";
  // Not now: already owned, not owned, not ready, a limit reached.
  static constexpr const char* kConflictCode = "CV-409";
  // Not allowed to this player or this backend.
  static constexpr const char* kForbiddenCode = "CV-403";
  // Name changes without a price; later ones cost the "name.change" product.
  static constexpr std::int32_t kFreeNameChanges = 2;
  static constexpr const char* kLocalProvider = "local";
  // The token the local provider gives its user `userId` (for devices and tests).
  static std::string LocalProviderToken(const std::string& key, const std::string& userId);
  // A name a player may take, free or bought: 1 to 32 bytes, no control characters, not only spaces.
  static bool IsPlayerName(const std::string& name);
  // What the store gives away each UTC day.
  static constexpr const char* kFreeItemType = "soft";
  static constexpr std::int32_t kFreeItemAmount = 100;
  // Why a change of a player's records was refused: the code answered and its message.
  struct Refusal {
    std::string code;
    std::string message;
  };


  GameBackend(GameBackendOptions options, FrameworkServerTls tls);
  ~GameBackend();
  GameBackend(const GameBackend&) = delete;
  GameBackend& operator=(const GameBackend&) = delete;

  // Opens the records, starts serving and joins the cluster. False with
  // `error` when any of it fails; `locked` when another process holds the records.
  bool Start(std::string* error, bool* locked = nullptr);
  void Stop();
  std::uint16_t Port() const { return server_->Port(); }

  // One line per answered request ("createAccount p1", "matchFound match-1 p1,p2 +4 computer seats").
  void SetLog(Log log) { log_ = std::move(log); }

  // The cluster's routes, callable without the cluster (tests).
  velmora::RemoteReply GetMatchInfo(std::span<const std::uint8_t> payload);
  velmora::RemoteReply EndMatch(std::span<const std::uint8_t> payload);

  std::optional<PlayerRecord> Record(const std::string& playerId);
  // One read-only look at the records (tests, tools).
  bool ReadRecords(const std::function<void(RecordsStore::Records&)>& look) { return records_.Read(look); }
  // The JSON records file imported at start, if one was.
  const std::filesystem::path& Imported() const { return records_.Imported(); }
  FrameworkServer& Server() { return *server_; }

 private:
  // A route whose body parses as Args; one that does not is refused with kBadRequestCode.
  template <typename Args>
  void Serve(const char* route, FrameworkReply (GameBackend::*handler)(const FrameworkRequest&, const Args&)) {
    server_->Route<Args>(route, [this, handler](const FrameworkRequest& request, const Args& args) {
      return (this->*handler)(request, args);
    });
  }
  FrameworkReply CreateAccount(const FrameworkRequest& request, const protos::auth::CreateAccountArgs& args);
  FrameworkReply Authenticate(const FrameworkRequest& request, const protos::auth::AuthenticateArgs& args);
  FrameworkReply GetConfigs(const FrameworkRequest& request, const protos::v1::GetConfigsArgs& args);
  FrameworkReply FindMatch(const FrameworkRequest& request, const protos::FindMatchArgs& args);
  FrameworkReply CancelMatchmaking(const FrameworkRequest& request);
  FrameworkReply GetIPsPerRegion(const FrameworkRequest& request);

  // What the player buys and equips (store_routes.cpp).
  void ServeStore();
  FrameworkReply SelectAircraft(const FrameworkRequest& request, const protos::SelectAircraftArgs& args);
  FrameworkReply GetConsumables(const FrameworkRequest& request);
  FrameworkReply Consume(const FrameworkRequest& request, const protos::ConsumeConsumablesArgs& args);
  FrameworkReply SelectDecal(const FrameworkRequest& request, const protos::SelectDecalArgs& args);
  FrameworkReply DeselectDecal(const FrameworkRequest& request, const protos::SelectDecalArgs& args);
  FrameworkReply SelectPaintJob(const FrameworkRequest& request, const protos::SelectPaintJobArgs& args);
  FrameworkReply UnselectPaintJob(const FrameworkRequest& request, const protos::SelectPaintJobArgs& args);
  FrameworkReply DirectPurchase(const FrameworkRequest& request, const protos::DirectPurchaseArgs& args);
  FrameworkReply PurchaseLootbox(const FrameworkRequest& request, const protos::PurchaseLootboxArgs& args);
  FrameworkReply PurchaseAircraft(const FrameworkRequest& request, const protos::PurchaseAircraftArgs& args);
  FrameworkReply PurchaseAircraftUpgrade(const FrameworkRequest& request,
                                         const protos::PurchaseAircraftUpgradeArgs& args);
  FrameworkReply SkipUpgradeDelivery(const FrameworkRequest& request, const protos::PurchaseAircraftUpgradeArgs& args);
  FrameworkReply ClaimAircraftUpgrade(const FrameworkRequest& request, const protos::ClaimAircraftUpgradeArgs& args);
  FrameworkReply PurchaseLootboxInstantOpen(const FrameworkRequest& request,
                                            const protos::PurchaseLootboxInstantOpenArgs& args);
  FrameworkReply PurchasePaintJob(const FrameworkRequest& request, const protos::PurchasePaintJobArgs& args);
  FrameworkReply PurchaseDecal(const FrameworkRequest& request, const protos::PurchaseDecalArgs& args);
  FrameworkReply PurchaseNameChange(const FrameworkRequest& request, const protos::ChangeNameArgs& args);
  // Lootboxes, fuel and the daily free item.
  FrameworkReply GetLootboxes(const FrameworkRequest& request);
  FrameworkReply StartLootboxDelivery(const FrameworkRequest& request, const protos::StartLootboxDeliveryArgs& args);
  FrameworkReply ClaimLootboxRewards(const FrameworkRequest& request, const protos::ClaimLootboxRewardsArgs& args);
  FrameworkReply BuyRefill(const FrameworkRequest& request);
  FrameworkReply EmptyTank(const FrameworkRequest& request);
  FrameworkReply DecreaseEnergy(const FrameworkRequest& request);
  FrameworkReply GetFreeItem(const FrameworkRequest& request);
  FrameworkReply ClaimFreeItem(const FrameworkRequest& request);
  // The player's own routes (player_routes.cpp).
  void ServePlayer();
  FrameworkReply ChangeName(const FrameworkRequest& request, const protos::ChangeNameArgs& args);
  FrameworkReply ChangeFlag(const FrameworkRequest& request, const protos::ChangeFlagArgs& args);
  FrameworkReply ChangeXP(const FrameworkRequest& request, const protos::ChangeXPArgs& args);
  FrameworkReply UpdateOnboarding(const FrameworkRequest& request, const protos::UpdateOnboardingArgs& args);
  FrameworkReply PreSwitchAccountStep(const FrameworkRequest& request, const protos::SwitchAccountArgs& args);
  FrameworkReply GetProfile(const FrameworkRequest& request, const protos::GetProfileArgs& args);
  // The daily quests and their chest (quest_routes.cpp).
  void ServeQuests();
  FrameworkReply GetQuests(const FrameworkRequest& request);
  FrameworkReply ClaimQuest(const FrameworkRequest& request, const protos::ClaimQuestArgs& args);
  FrameworkReply ClaimQuestChest(const FrameworkRequest& request);
  FrameworkReply ResetPlayerQuests(const FrameworkRequest& request);
  FrameworkReply SetQuestScore(const FrameworkRequest& request, const protos::SetQuestScoreArgs& args);
  // The quests of the day `now` falls in, made when the player has none of it.
  void RenewQuests(PlayerRecord& record, std::int64_t now) const;
  protos::GetQuestsResponse QuestsOf(const PlayerRecord& record, std::int64_t now) const;
  protos::Quest QuestMessage(const std::string& playerId, const PlayerQuest& quest) const;
  // A booked result's progress: the quests it advanced, as pushed to the player.
  std::vector<PlayerQuest> AdvanceQuests(PlayerRecord& record, bool won, std::int64_t now) const;
  // A new account's tutorial quest, when the data set has its template.
  void GiveTutorialQuest(PlayerRecord& record, std::int64_t now) const;
  // Practice matches are flown on the device alone: the onboarding record's
  // battle steps tell how many the guided first run has flown. The tutorial
  // quest when that moved it on.
  std::optional<PlayerQuest> AdvanceTutorialQuest(PlayerRecord& record) const;
  // "questsProgress" to each of these players who is connected.
  void PushQuestsProgress(const std::map<std::string, std::vector<PlayerQuest>>& advanced);
  // Account recovery through the local provider (recovery_routes.cpp).
  void ServeRecovery();
  FrameworkReply GetPlayerByProvider(const FrameworkRequest& request, const protos::GetPlayerByProviderArgs& args);
  FrameworkReply AssociateAccount(const FrameworkRequest& request, const protos::AssociateAccountToPlayerArgs& args);
  // The login's snapshot of a record, in its hook envelope.
  std::string LoginSnapshot(const PlayerRecord& record) const;
  // Why a provider's sign-in is not accepted, or none.
  std::optional<Refusal> CheckProvider(const std::string& provider, const std::string& userId,
                                       const std::string& token) const;
  // The clans and their wars (clan_routes.h).
  friend class ClanRoutes;
  std::unique_ptr<ClanRoutes> clans_;
  // The leaderboards and the league (league_routes.cpp).
  void ServeLeagues();
  FrameworkReply GetLeaderboard(const FrameworkRequest& request, RecordsStore::Board board);
  FrameworkReply GetLeagueInfo(const FrameworkRequest& request);
  // The league period `now` falls in, counted from the schedule's base; none without periods.
  std::optional<std::int64_t> LeaguePeriodOf(std::int64_t now) const;
  // Books every league period ended by `now` and not yet booked; true when it booked one.
  bool CloseLeaguePeriods(std::int64_t now);
  // The last period booked, as the records said last.
  std::atomic<std::int64_t> leagueClosed_{std::numeric_limits<std::int64_t>::min()};
  int leadersShown_ = 50;
  // The free item of the UTC day `now` falls in.
  protos::FreeItem FreeItemOf(const PlayerRecord& record, std::int64_t now) const;
  // The fuel taken: a full tank starts recharging now.
  void TakeFuel(PlayerRecord& record, std::int64_t charges, std::int64_t now) const;

  using PlayerChange = std::function<std::optional<Refusal>(PlayerRecord&, RecordsStore::Records&)>;
  // The logged-in player's record changed by `change` in one transaction,
  // stored unless it refuses; the answer once it committed.
  FrameworkReply ChangePlayer(const FrameworkRequest& request, const std::string& what, const PlayerChange& change,
                              const std::function<FrameworkReply(const PlayerRecord&)>& answer);
  // The same, for a request a repeat of which must not change anything again: the
  // answer is made inside the transaction and kept with the records, and a repeat
  // of the request (the same request id on the same connection) gets it back.
  FrameworkReply ChangePlayerOnce(const FrameworkRequest& request, const std::string& what, const PlayerChange& change,
                                  const std::function<FrameworkReply(const PlayerRecord&)>& answer);
  FrameworkReply ChangeRecord(const FrameworkRequest& request, const std::string& what, const PlayerChange& change,
                              const std::function<FrameworkReply(const PlayerRecord&)>& answer, bool once);
  // What identifies a request of this run among all the records keep.
  std::string RequestKey(const FrameworkRequest& request) const;
  // The logged-in player's record, read in one snapshot; a refusal when there is none.
  FrameworkReply ReadPlayer(const FrameworkRequest& request, const std::string& what,
                            const std::function<FrameworkReply(const PlayerRecord&)>& answer);
  // What a lootbox of that quality holds, drawn from the data set's chances.
  protos::Rewards DrawLootbox(const LootboxRewardsConfig& rules);
  static void Grant(PlayerRecord& record, const protos::Rewards& rewards);
  // An owned aircraft as the device reads it: each part of its ladder at the level owned.
  protos::Aircraft AircraftMessage(const PlayerRecord& record, const OwnedAircraft& owned) const;
  void PartLevels(const OwnedAircraft& owned, google::protobuf::Map<std::string, std::int32_t>& into) const;
  void Deliver(PlayerRecord& record, const AircraftUpgradeInfo& info, protos::ClaimAircraftUpgradeResponse& response) const;
  // The catalogues of the document the store reads.
  struct StoreCatalogues {
    AircraftData aircraft;
    DecalData decals;
    PaintJobData paintJobs;
    PurchasableData products;
    LootboxData lootboxes;
    SkipDeliveryCostData skipCosts;
    // Every consumable id a lootbox may hold.
    std::vector<std::string> consumableIds;
    std::string refillProductId;
    LeaguesData leagues;
    QuestTemplateData quests;
    QuestChestData questChest;
    // The rewards of a quest by its difficulty.
    std::map<std::string, protos::Rewards> questRewards;
  };
  std::unique_ptr<StoreCatalogues> store_;
  std::mt19937_64 draws_;  // used inside store transactions only, which the store serialises

  // Under the lock: the player logged in on that connection, or empty.
  std::string LoggedIn(std::uint64_t connection) const;
  // Under the lock: the match of a group, stored with its fuel taken; its id, or empty when it could not be stored.
  std::string FormMatch(const std::vector<QueuedPlayer>& group, protos::MatchInfo& roster);
  // The refusal of a result, or empty when it may be booked.
  std::string CheckResult(const protos::EndMatchArgs& args, const protos::MatchInfo& roster,
                          std::int64_t seconds) const;
  void MatchmakingLoop();
  // Under the lock, released while pushing: "matchError" with `reason` to each of them.
  void PushMatchError(std::unique_lock<std::mutex>& lock, const std::vector<QueuedPlayer>& players,
                      const std::string& reason);
  void Say(const std::string& line) const;

  GameBackendOptions options_;
  std::unique_ptr<FrameworkServer> server_;
  velmora::VelmoraCluster cluster_;
  std::string documentSha1_;
  // Made at each start: connection numbers start again with every run.
  std::string runId_;
  std::int32_t lootboxLimit_ = 0;
  struct RankReward {
    std::int64_t xpNeeded = 0;
    std::int64_t hard = 0;
    std::int64_t soft = 0;
  };
  std::vector<RankReward> ranks_;
  struct Fuel {
    std::int64_t maxCharges = 0;
    std::int64_t chargesPerMatch = 0;
    std::int64_t rechargeSeconds = 0;
  } fuel_;
  // What a seat can earn in a match: xp per second of it, soft currency in all.
  std::int64_t xpPerSecond_ = 0;
  std::int64_t softPerMatch_ = 0;
  std::int64_t Now() const;
  // The record's fuel with the charges recharged by `now` added.
  void Recharge(PlayerRecord& record, std::int64_t now) const;
  Log log_;

  RecordsStore records_;
  mutable std::mutex mutex_;
  Matchmaker matchmaker_;
  std::map<std::uint64_t, std::string> sessions_;  // connection to logged-in player

  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread matchmaking_;
  bool started_ = false;
};

}  // namespace cv
