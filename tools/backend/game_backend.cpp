/*
 * Runs the backend that devices and match servers talk to. The constructor registers the handlers,
 * and Start loads the document, opens the records and starts the matchmaking thread before
 * requests can be answered. A player passes from Authenticate or CreateAccount, which ties its
 * connection to its id, to FindMatch, then to MatchmakingLoop, where FormMatch stores a roster and
 * takes the fuel, and at last to EndMatch, which books the results. Sessions, queue and stop flag
 * are shared under mutex_, while accounts and matches change inside a records_.Write transaction.
 */
#include "tools/backend/game_backend.h"

#include <unistd.h>

#include <algorithm>
#include <set>

#include "shell/log/logger.h"
#include "authenticate.pb.h"
#include "create_account.pb.h"
#include "find_match.pb.h"
#include "intermediate.pb.h"
#include "ips_per_region.pb.h"
#include "match_found.pb.h"
#include "match/flow/match_data.h"
#include "metagame/client/backend_routes.h"
#include "platform/core/secret.h"
#include "platform/core/sha1.h"
#include "platform/files/json.h"
#include "platform/text/date_time.h"
#include "tools/backend/clan_routes.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "protos/get_configs_args.pb.h"
#include "protos/get_configs_response.pb.h"

namespace cv {

namespace {

// GetConfigs answers for this name alone and passes over any other a device asks for.
constexpr const char* kConfigName = "corvantis";
constexpr const char* kGetMatchInfoRoute = "metagame.matchRemote.getMatchInfo";
constexpr const char* kEndMatchRoute = "metagame.matchRemote.endMatch";
constexpr const char* kInstantRespawnRoute = "metagame.matchRemote.instantRespawn";

// The fallback of Now() when the options bring no clock.
std::int64_t WallClockSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The buffer starts zeroed and one byte less than its size is offered, so the name stays
// terminated even if the system cuts it short.
std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) return "localhost";
  return name;
}

// The hook envelope the device reads the snapshot from: one serialised value.
std::string Envelope(const google::protobuf::Message& message) {
  protos::Intermediate envelope;
  envelope.add_values(message.SerializeAsString());
  return envelope.SerializeAsString();
}

// The device's DateTime::MinValue() in epoch seconds.
constexpr std::int64_t kNoRechargeEpochSeconds = -DateTime::UnixEpochTicks / TimeSpan::TicksPerSecond;

// The login snapshot of a record; creation and login carry the same fields.
template <typename Snapshot>
Snapshot SnapshotOf(const PlayerRecord& record,
                    const std::function<protos::Aircraft(const PlayerRecord&, const OwnedAircraft&)>& aircraftOf,
                    const protos::FreeItem& freeItem, const std::function<std::int64_t(const std::string&)>& deliverySeconds) {
  // One template fills two message types. Where a field exists in one of them alone, the
  // `requires` test drops that block at compile time for the other, so a field missing from both
  // would vanish silently instead of failing the build.
  Snapshot snapshot;
  snapshot.set_playerid(record.id);
  snapshot.set_playername(record.name);
  snapshot.set_playerhardcurrency(record.hard);
  snapshot.set_playersoftcurrency(record.soft);
  snapshot.set_playerxp(record.xp);
  snapshot.set_wins(record.wins);
  snapshot.set_losses(record.losses);
  snapshot.set_tier(record.tier);
  snapshot.set_namechanges(record.nameChanges);
  snapshot.set_playerflagid(record.flagId);
  for (const auto& [step, value] : record.onboarding) (*snapshot.mutable_playeronboarding())[step] = value;
  snapshot.set_createdatunix(record.createdAt);
  snapshot.set_leagueindex(record.leagueIndex);
  // A league change the player has not seen: shown by the device, its rewards already in the balances.
  if constexpr (requires { snapshot.mutable_leagueprogressresult(); })
    if (record.leagueResult == LeagueResultState::Unseen && record.leaguePreviousIndex != record.leagueIndex) {
      protos::LeagueProgressResult* result = snapshot.mutable_leagueprogressresult();
      result->set_currentleagueindex(record.leagueIndex);
      result->set_previousleagueindex(record.leaguePreviousIndex);
      // The amount is for display: a zero reward leaves the rewards unset, and nothing is credited
      // here.
      if (record.leagueRewardSoft > 0) result->mutable_rewards()->mutable_rewards()->set_soft(record.leagueRewardSoft);
    }
  for (const OwnedAircraft& owned : record.aircraft) *snapshot.add_aircrafts() = aircraftOf(record, owned);
  for (const PendingItem& item : record.deliveries) {
    protos::PendingDelivery* delivery = snapshot.add_pendingdeliveries();
    delivery->set_itemid(item.itemId);
    delivery->set_itemtype(item.itemType);
    delivery->set_createdatunix(item.createdAt);
    delivery->set_delivertime(item.deliverSeconds);
  }
  for (const OwnedDecal& owned : record.decals) {
    protos::Decal* decal = snapshot.add_decals();
    decal->set_id(owned.decalId);
    decal->set_aircraftid(owned.aircraftId);
    decal->set_selected(owned.selected);
    decal->set_createdatunix(owned.createdAt);
    decal->set_updatedatunix(owned.updatedAt);
  }
  if constexpr (requires { snapshot.add_paintjobs(); })
    for (const OwnedPaintJob& owned : record.paintJobs) {
      protos::PaintJob* paint = snapshot.add_paintjobs();
      paint->set_id(owned.paintJobId);
      paint->set_aircraftid(owned.aircraftId);
      paint->set_selected(owned.selected);
    }
  snapshot.mutable_playerenergy()->set_charges(record.energy);
  // A full tank runs no recharge: the device reads the first instant of its
  // calendar as "none" and starts one at its next spend, as the records do.
  // Any other start (0 included) would stand, and a charge spent a period
  // after the login would come back at the device's next tick.
  snapshot.mutable_playerenergy()->set_freerechargestartedatunix(
      record.energyRechargeStartedAt != 0 ? record.energyRechargeStartedAt : kNoRechargeEpochSeconds);
  *snapshot.mutable_freeitem() = freeItem;
  for (const auto& [item, amount] : record.consumables) {
    protos::Consumable* consumable = snapshot.add_consumables();
    consumable->set_itemid(item);
    consumable->set_amount(amount);
  }
  for (const OwnedLootbox& box : record.lootboxes) {
    protos::Lootbox* lootbox = snapshot.add_lootboxes();
    lootbox->set_lootboxid(box.id);
    lootbox->set_quality(box.quality);
    // A box being delivered is a pending delivery under its id.
    if (box.readyAt > 0) {
      // The record keeps the end of a delivery and the device wants its start and length, so the
      // start is worked back. A box ready at 10000 with a duration of 3600 is sent as created at
      // 6400 with 3600 to go. If the quality is unknown the length is 0 and the start equals the
      // end, which still gives the same finishing moment.
      const std::int64_t seconds = deliverySeconds(box.quality);
      protos::PendingDelivery* delivery = snapshot.add_pendingdeliveries();
      delivery->set_itemid(box.id);
      delivery->set_itemtype("lootbox");
      delivery->set_createdatunix(box.readyAt - seconds);
      delivery->set_delivertime(seconds);
    }
  }
  return snapshot;
}

// A whole number under a dotted path of the document, or `fallback`.
std::int64_t DocumentNumber(const Json& document, std::initializer_list<const char*> path, std::int64_t fallback) {
  // Walks one object per key. A missing key, a step that is not an object, or a final value that
  // is a fraction or a string all end in the fallback, so callers need no checks of their own.
  const Json* at = &document;
  for (const char* key : path) {
    if (!at->is_object() || !at->contains(key)) return fallback;
    at = &(*at)[key];
  }
  return at->is_number_integer() ? at->get<std::int64_t>() : fallback;
}

velmora::Bytes ToBytes(const std::string& text) { return velmora::Bytes(text.begin(), text.end()); }

// A result may score in each way at most once a second of the match, and a
// few times more for what the end itself gives (the convoy's parts and ships secured).
constexpr std::int64_t kEndScoringEvents = 10;
// How far back "endMatch" looks among a player's matches for the one its results are of.
constexpr int kMatchesLookedAt = 20;

// Computer seats carry no id and fall out here, which lets EndMatch compare a roster with the ids
// a result names by plain set equality.
std::set<std::string> HumansOf(const protos::MatchInfo& roster) {
  std::set<std::string> humans;
  for (const protos::MatchPlayer& seat : roster.players())
    if (IsHumanPlayerId(seat.id())) humans.insert(seat.id());
  return humans;
}

// The amount of each item a seat carried into the match.
std::map<std::string, std::int64_t> CarriedBy(const protos::MatchPlayer& seat) {
  // An id present in more than one list is summed, and a negative amount counts as zero so that it
  // cannot lower the total CheckResult allows.
  std::map<std::string, std::int64_t> carried;
  for (const auto* list : {&seat.missiles(), &seat.countermeasures(), &seat.enhancements()})
    for (const protos::Consumable& item : *list) carried[item.itemid()] += std::max(item.amount(), 0);
  return carried;
}

}  // namespace

// The matchmaker is built from options_, not from the parameter, which has been moved from by
// then. Members are initialised in the order they are declared, so options_ has to stay declared
// before matchmaker_.
GameBackend::GameBackend(GameBackendOptions options, FrameworkServerTls tls)
    : options_(std::move(options)), matchmaker_(options_.matchmaking) {
  // Set before the server is built, since the server takes its options at construction.
  options_.server.badRequestCode = kBadRequestCode;
  server_ = std::make_unique<FrameworkServer>(options_.server, std::move(tls));
  // Each route with the message its body must parse as.
  Serve<protos::auth::CreateAccountArgs>(BackendRoutes::AuthenticationCreateAccount, &GameBackend::CreateAccount);
  Serve<protos::auth::AuthenticateArgs>(BackendRoutes::AuthenticationAuthenticate, &GameBackend::Authenticate);
  Serve<protos::v1::GetConfigsArgs>(BackendRoutes::ConfigurationGetConfigs, &GameBackend::GetConfigs);
  Serve<protos::FindMatchArgs>(BackendRoutes::MatchmakingFindMatch, &GameBackend::FindMatch);
  // This route and the next take the raw request: they need nothing from its body, so none is
  // parsed.
  server_->On(BackendRoutes::MatchmakingCancelMatchmaking,
              [this](const FrameworkRequest& request) { return CancelMatchmaking(request); });
  server_->On(BackendRoutes::MatchmakingGetIPsPerRegion,
              [this](const FrameworkRequest& request) { return GetIPsPerRegion(request); });
  // A device that goes is out of the queue and logged out at once.
  server_->OnClosed([this](std::uint64_t connection) {
    std::string gone;
    {
      // The close handler shares sessions_ and the queue with the request handlers and the
      // matchmaking thread, so both are changed under one lock and no one sees a session gone but
      // its player still queued.
      std::lock_guard lock(mutex_);
      sessions_.erase(connection);
      // The id is copied out while the entry is still there, and the entry is removed after the
      // loop, so the queue does not change while it is being walked.
      for (const QueuedPlayer& player : matchmaker_.Waiting())
        if (player.connection == connection) gone = player.playerId;
      if (!gone.empty()) matchmaker_.Leave(connection);
    }
    if (!gone.empty()) Say("left the queue " + gone + " (its connection closed)");
  });
  ServeStore();
  ServePlayer();
  ServeQuests();
  ServeLeagues();
  ServeRecovery();
  // The clan routes are handed this backend by reference, so it must outlive them. They are
  // created here because Start calls clans_->Load without checking for null.
  clans_ = std::make_unique<ClanRoutes>(*this);
  clans_->Serve();
  clans_->ServeWars();
  cluster_.RegisterRemote(kGetMatchInfoRoute, [this](std::span<const std::uint8_t> p) { return GetMatchInfo(p); });
  cluster_.RegisterRemote(kEndMatchRoute, [this](std::span<const std::uint8_t> p) { return EndMatch(p); });
  // Answers with an empty body whatever the payload holds; no record is read or changed.
  cluster_.RegisterRemote(kInstantRespawnRoute, [](std::span<const std::uint8_t>) { return velmora::ReplyWith({}); });
}

// Harmless if Stop was already called, or if Start did not succeed: started_ is false then and
// Stop returns at once.
GameBackend::~GameBackend() { Stop(); }

// Returns false with the reason in `error`, which must not be null. `locked` may be null and is
// written just when the records file fails to open. Each failing step closes what was opened
// before it, because Stop does nothing until started_ is set at the very end.
bool GameBackend::Start(std::string* error, bool* locked) {
  // Parsing with exceptions off turns malformed text into a discarded value, which is not an
  // object either, so the one check below covers both cases.
  const Json document = Json::parse(options_.document, nullptr, false);
  if (!document.is_object()) {
    *error = "the configuration document is not a JSON object";
    return false;
  }
  // Hashed over the exact text that GetConfigs sends. Hashing a reformatted copy would make the
  // device's hash differ and the document go out at each request.
  documentSha1_ = Sha1Hex(options_.document);
  runId_ = RandomHexToken(8);
  {
    // The store reads the document through the client's own catalogues.
    const OrderedJson ordered = OrderedJson::parse(options_.document, nullptr, false);
    // A fresh set is built at each Start, so lists such as consumableIds do not grow when the
    // backend is stopped and started again.
    store_ = std::make_unique<StoreCatalogues>();
    store_->aircraft.LoadFrom(ordered);
    store_->decals.LoadFrom(ordered);
    store_->paintJobs.LoadFrom(ordered);
    store_->products.LoadFrom(ordered);
    store_->lootboxes.LoadFrom(ordered);
    store_->skipCosts.LoadFrom(ordered);
    for (const char* kind : {"Fast", "Strong", "Tracking"})
      if (document.contains("Missiles") && document["Missiles"].contains(kind))
        store_->consumableIds.push_back(document["Missiles"][kind].value("Id", ""));
    if (document.contains("PlayerFlare")) store_->consumableIds.push_back(document["PlayerFlare"].value("ConsumableId", ""));
    if (document.contains("Enhancements") && document["Enhancements"].is_array())
      for (const Json& e : document["Enhancements"])
        if (e.is_object()) store_->consumableIds.push_back(e.value("ConsumableId", ""));
    // The lookups above give an empty id where the document has none; those are dropped here in
    // one place.
    std::erase(store_->consumableIds, std::string());
    store_->leagues.LoadFrom(ordered);
    store_->quests.LoadFrom(ordered);
    store_->questChest.LoadFrom(ordered);
    // Rewards are kept under the document's own keys. A currency that is absent or not a whole
    // number counts as 0.
    if (document.contains("QuestRewards") && document["QuestRewards"].is_object())
      for (auto it = document["QuestRewards"].begin(); it != document["QuestRewards"].end(); ++it) {
        protos::Rewards& rewards = store_->questRewards[it.key()];
        rewards.set_soft(DocumentNumber(*it, {"Soft"}, 0));
        rewards.set_hard(DocumentNumber(*it, {"Hard"}, 0));
      }
    // The product id falls back to the same default whether the Energy section is absent, is not
    // an object, or lacks the key.
    store_->refillProductId = document.contains("Energy") && document["Energy"].is_object()
                                  ? document["Energy"].value("RefillPurchaseId", "energy.refill")
                                  : "energy.refill";
    // A given seed makes the lootbox draws repeatable; without one they differ from run to run.
    draws_.seed(options_.lootboxSeed ? *options_.lootboxSeed : std::random_device()());
    clans_->Load(document, ordered);
  }
  // Held within 1..500 whatever the document says: 0 becomes 1, 10000 becomes 500, and a missing
  // value gives 50.
  leadersShown_ = static_cast<int>(std::clamp<std::int64_t>(
      DocumentNumber(document, {"Leaderboard", "NumberOfLeadersToShow"}, 50), 1, 500));
  lootboxLimit_ = static_cast<std::int32_t>(DocumentNumber(document, {"Lootbox", "InventoryLimit"}, 4));
  // Without a limit in the document the starting energy serves as the full tank, so a new account
  // begins full.
  fuel_.maxCharges = DocumentNumber(document, {"Energy", "MaxCharges"}, options_.starting.energy);
  // A negative cost is raised to 0, and TakeFuel then leaves the tank alone.
  fuel_.chargesPerMatch = std::max<std::int64_t>(DocumentNumber(document, {"Energy", "ChargesPerMatch"}, 0), 0);
  // Zero or less means that nothing recharges; Recharge tests for it before it divides.
  fuel_.rechargeSeconds = DocumentNumber(document, {"Energy", "FreeRechargeDurationSeconds"}, 0);
  // Cleared first, or a second Start would list each rank twice and EndMatch would pay its reward
  // twice.
  ranks_.clear();
  if (document.contains("Ranks") && document["Ranks"].is_array())
    for (const Json& rank : document["Ranks"])
      if (rank.is_object())
        ranks_.push_back({DocumentNumber(rank, {"XpNeeded"}, 0), DocumentNumber(rank, {"HardCurrencyReward"}, 0),
                          DocumentNumber(rank, {"SoftCurrencyReward"}, 0)});
  // Adds up what one scoring of each kind gives, which is the most xp a second of play can earn
  // under the rule above kEndScoringEvents. Scores of 100, 50 and -20 give 150, as negative ones
  // count as 0. The soft currency reward sits in the same section but is not xp, so it is left
  // out.
  xpPerSecond_ = 0;
  if (document.contains("Scores") && document["Scores"].is_object())
    for (auto it = document["Scores"].begin(); it != document["Scores"].end(); ++it)
      if (it.key() != "MatchFinishedSoftCurrencyReward" && it->is_number_integer())
        xpPerSecond_ += std::max<std::int64_t>(it->get<std::int64_t>(), 0);
  softPerMatch_ = std::max<std::int64_t>(DocumentNumber(document, {"Scores", "MatchFinishedSoftCurrencyReward"}, 0), 0);
  RecordsStore::OpenStatus status;
  if (!records_.Open(options_.recordsFile, status, error)) {
    // Lets the caller tell a file held by someone else from one that cannot be opened for another
    // reason.
    if (locked) *locked = status == RecordsStore::OpenStatus::Locked;
    return false;
  }
  // New records begin their leagues with the period they are opened in; older ones catch up.
  CloseLeaguePeriods(Now());
  // Devices are let in after the catalogues, the records and the league periods are ready, because
  // the handlers use them without checking that they are loaded.
  if (!server_->Start(error)) {
    records_.Close();
    return false;
  }
  // The cluster is optional: it takes an etcd address and one of the two transports. Without them
  // devices are still served, but no match server can reach the remotes.
  if (!options_.etcdUrl.empty() && (options_.grpc || !options_.natsUrl.empty())) {
    velmora::NatsConfig nats;
    nats.endpoint = options_.natsUrl;
    nats.serverShutdownDeadlineMs = 2000;
    velmora::SDConfig sd;
    sd.endpoints = options_.etcdUrl;
    sd.etcdPrefix = options_.etcdPrefix;
    sd.maxNumberOfRetries = 3;
    velmora::Server self;
    self.id = options_.serverId;
    // Equals the first part of the remote routes at the top of the file; change them together.
    self.type = "metagame";
    self.metadata = Json{{"stack", options_.stack}}.dump();
    self.hostname = HostName();
    try {
      // When both transports are configured, gRPC wins and the NATS settings go unused.
      if (options_.grpc) {
        cluster_.Initialize(*options_.grpc, sd, self, velmora::NativeLogLevel::Warn, nullptr);
      } else {
        cluster_.Initialize(nats, sd, self, velmora::NativeLogLevel::Warn, nullptr);
      }
    } catch (const std::exception& e) {
      *error = std::string("cannot join the backend cluster: ") + e.what();
      // Undone in reverse order, so no handler is running against closed records.
      server_->Stop();
      records_.Close();
      return false;
    }
  }
  {
    std::lock_guard lock(mutex_);
    // Cleared before the thread starts: after an earlier Stop the flag is still true, and the loop
    // would end at once.
    stopping_ = false;
  }
  matchmaking_ = std::thread([this] { MatchmakingLoop(); });
  started_ = true;
  return true;
}

// The order matters. The matchmaking thread uses the server and the records, so it is joined
// first; then the remotes and the device routes end; the records close last, when no caller is
// left. A second call returns at the first line.
void GameBackend::Stop() {
  if (!started_) return;
  started_ = false;
  {
    // The lock is held just for the flag. Keeping it through the join would deadlock, as the loop
    // needs mutex_ to wake and see the flag.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (matchmaking_.joinable()) matchmaking_.join();
  cluster_.Terminate();
  server_->Stop();
  records_.Close();
}

// Wall time in epoch seconds, or the clock given in the options, which lets periods and recharges
// be driven by hand.
std::int64_t GameBackend::Now() const { return options_.clock ? options_.clock() : WallClockSeconds(); }

// Credits the whole recharge periods that have passed and keeps the remainder running. It changes
// just the record it is handed; storing it is up to the caller.
void GameBackend::Recharge(PlayerRecord& record, std::int64_t now) const {
  if (record.energy >= fuel_.maxCharges) {
    // A start of 0 stands for no recharge running. Energy above the limit is left as it is, not
    // cut down.
    record.energyRechargeStartedAt = 0;
    return;
  }
  // Guards the division below, and gives nothing when the clock reads earlier than the recorded
  // start.
  if (fuel_.rechargeSeconds <= 0 || now < record.energyRechargeStartedAt) return;
  // With a limit of 5, energy 2, a period of 600 and a start of 1000, the time 2500 gives 1500 /
  // 600 = 2 periods: energy becomes 4 and the start 2200, so the 300 seconds already waited still
  // count. At 2800 it is 3 periods, which fills the tank and ends the recharge.
  const std::int64_t periods = (now - record.energyRechargeStartedAt) / fuel_.rechargeSeconds;
  if (periods <= 0) return;
  if (periods >= fuel_.maxCharges - record.energy) {
    record.energy = fuel_.maxCharges;
    record.energyRechargeStartedAt = 0;
    return;
  }
  record.energy += periods;
  record.energyRechargeStartedAt += periods * fuel_.rechargeSeconds;
}

// Call Recharge first, so that charges already earned are counted and the full-tank test below
// sees the true level.
void GameBackend::TakeFuel(PlayerRecord& record, std::int64_t charges, std::int64_t now) const {
  if (charges <= 0) return;
  // A spend from a full tank starts the clock; a later one leaves it running. With a limit of 5,
  // taking 2 at time 1000 leaves 3 with a start of 1000, and taking 2 more at 1300 leaves 1 with
  // the start still 1000. Resetting it would cost the player the 300 seconds already waited.
  if (record.energy >= fuel_.maxCharges) record.energyRechargeStartedAt = now;
  // Stops at zero: a cost above what is left empties the tank and the spend still goes through.
  record.energy = std::max<std::int64_t>(record.energy - charges, 0);
}

void GameBackend::Say(const std::string& line) const {
  if (log_) log_(line);
}

// Gives a copy of the account. It is empty both for an unknown id and when the read fails, so a
// caller that must tell the two apart has to use records_.Read itself.
std::optional<PlayerRecord> GameBackend::Record(const std::string& playerId) {
  std::optional<PlayerRecord> record;
  records_.Read([&](RecordsStore::Records& r) { record = r.Player(playerId); });
  return record;
}

// Does not lock: the caller must hold mutex_, as GetConfigs and FindMatch do. An empty string
// means that the connection has no session.
std::string GameBackend::LoggedIn(std::uint64_t connection) const {
  const auto it = sessions_.find(connection);
  return it == sessions_.end() ? std::string() : it->second;
}

// Shows the record as given and does not recharge it, so Authenticate brings the energy up to date
// before calling this.
std::string GameBackend::LoginSnapshot(const PlayerRecord& record) const {
  const auto aircraftOf = [this](const PlayerRecord& p, const OwnedAircraft& a) { return AircraftMessage(p, a); };
  const auto deliverySeconds = [this](const std::string& quality) {
    const LootboxQualityConfig* config = store_->lootboxes.RemoteConfig().Qualities.Find(quality);
    return config ? config->DeliveryDurationSeconds : std::int64_t{0};
  };
  auto snapshot = SnapshotOf<protos::AuthenticateResponse>(record, aircraftOf, FreeItemOf(record, Now()), deliverySeconds);
  clans_->AddToSnapshot(record.id, snapshot);
  return Envelope(snapshot);
}

// Marks each step of the guide as done with a value of 1, the form in which SnapshotOf sends the
// steps to the device.
std::map<std::string, std::int32_t> CompleteOnboardingRecord() {
  std::map<std::string, std::int32_t> record;
  for (const char* step :
       {"ChangeNameStep", "IntroductionStep", "HighlightLootboxStep", "ClickTutorialLootboxStep",
        "HighlightUnlockTutorialLootboxStep", "HighlightClaimTutorialLootboxStep", "HighlightBattleStep",
        "FirstBattleStep", "HighlightUpgradeStep", "IntroduceUpgradesStep", "HighlightPurchaseUpgradeStep",
        "HighlightClaimUpgradeStep", "ExitUpgradesStep", "HighlightStoreStep", "ClickFreeItemStep",
        "HighlightSecondBattleStep", "EquipConsumablesBattleView", "EquipConsumablesInventory", "SecondBattleStep",
        "HighlightQuestsStep", "ClaimQuestStep", "ForceFinishedOnboarding"})
    record[step] = 1;
  return record;
}

// The default starting account with the guide already behind it; currencies, energy and aircraft
// keep their defaults.
StartingAccount OnboardedStartingAccount() {
  StartingAccount starting;
  starting.onboarding = CompleteOnboardingRecord();
  // Past the guide only winners get a lootbox.
  starting.lootboxes.clear();
  starting.tutorialQuest = false;
  return starting;
}

// Issues an id and a token, and logs the connection in at once. The token itself leaves in the
// reply alone; the record keeps its SHA-256, so a lost token cannot be read back from the records.
FrameworkReply GameBackend::CreateAccount(const FrameworkRequest& request, const protos::auth::CreateAccountArgs&) {
  const std::string token = RandomHexToken();
  PlayerRecord record;
  // The player number, the lootbox numbers and the account belong to one transaction, so an
  // account is stored together with the numbers it was named by.
  const bool stored = records_.Write([&](RecordsStore::Records& r) {
    const std::int64_t number = r.Take("player");
    record.id = "p" + std::to_string(number);
    record.name = "Pilot " + std::to_string(number);
    record.tokenSha256 = Sha256Hex(token);
    record.hard = options_.starting.hard;
    record.soft = options_.starting.soft;
    record.energy = options_.starting.energy;
    record.aircraftId = options_.starting.aircraftId;
    record.consumables = options_.starting.consumables;
    record.onboarding = options_.starting.onboarding;
    for (const std::string& quality : options_.starting.lootboxes)
      record.lootboxes.push_back({"lb-" + std::to_string(r.Take("lootbox")), quality});
    record.aircraft = {{options_.starting.aircraftId, {}}};
    record.createdAt = Now();
    // Must come before PutPlayer, or the quest would be in the reply but not in the stored
    // account.
    if (options_.starting.tutorialQuest) GiveTutorialQuest(record, record.createdAt);
    r.PutPlayer(record);
    return true;
  });
  // An account that is not stored would be gone after a restart: none is issued.
  if (!stored) return FrameworkReply::Error(kStorageCode, "The account could not be stored");
  {
    std::lock_guard lock(mutex_);
    // The session is opened once the account is known to be stored, so no connection is logged in
    // as a player that does not exist.
    sessions_[request.connection] = record.id;
  }
  server_->SetPlayer(request.connection, record.id);
  const auto aircraftOf = [this](const PlayerRecord& p, const OwnedAircraft& a) { return AircraftMessage(p, a); };
  const auto deliverySeconds = [this](const std::string& quality) {
    const LootboxQualityConfig* config = store_->lootboxes.RemoteConfig().Qualities.Find(quality);
    return config ? config->DeliveryDurationSeconds : std::int64_t{0};
  };
  protos::auth::CreateAccountResponse response;
  response.set_id(record.id);
  response.set_security_token(token);
  response.set_time(Now());
  response.set_additional_payload(Envelope(SnapshotOf<protos::CreateAccountResponse>(record, aircraftOf, FreeItemOf(record, Now()), deliverySeconds)));
  Say("createAccount " + record.id + " hard=" + std::to_string(record.hard) + " soft=" + std::to_string(record.soft));
  return FrameworkReply::AnswerWith(response);
}

// Checks the token by its hash, accepts a pending recovery token once, closes league periods that
// have ended, and then opens the session. The session is set after all the checks, so a refused
// login leaves the connection as it was.
FrameworkReply GameBackend::Authenticate(const FrameworkRequest& request, const protos::auth::AuthenticateArgs& args) {
  std::optional<PlayerRecord> found;
  // With an empty token nothing is read and the login is refused further down. A failed read gets
  // the storage code, so that it is not mistaken for wrong credentials.
  if (!args.security_token().empty() && !records_.Read([&](RecordsStore::Records& r) { found = r.Player(args.id()); }))
    return FrameworkReply::Error(kStorageCode, "The records could not be read");
  const std::string offered = Sha256Hex(args.security_token());
  if (found && !args.security_token().empty() && !ConstantTimeEquals(found->tokenSha256, offered)) {
    // A recovery's token, used for the first time, becomes the player's own.
    bool promoted = false;
    const bool stored = records_.Write([&](RecordsStore::Records& r) {
      promoted = false;
      // Token and account are read again inside the transaction, since either may have changed
      // after the first read.
      const std::string pending = r.PendingToken(args.id());
      std::optional<PlayerRecord> moved = r.Player(args.id());
      if (pending.empty() || !moved || !ConstantTimeEquals(pending, offered)) return false;
      // The pending value is already a hash, so it moves over as it is. From here the former token
      // no longer matches.
      moved->tokenSha256 = pending;
      r.PutPlayer(*moved);
      // Clearing it in the same transaction makes the promotion happen once; a later login matches
      // the player's own token instead.
      r.SetPendingToken(args.id(), "");
      found = std::move(moved);
      promoted = true;
      return true;
    });
    // Both flags are needed: the token must have matched and the change must be stored. Otherwise
    // the account is dropped and the check below refuses the login.
    if (!stored || !promoted) found.reset();
  }
  // An unknown player, an empty token and a wrong one get the same answer, so the reply does not
  // tell which it was.
  if (!found || args.security_token().empty() || !ConstantTimeEquals(found->tokenSha256, offered)) {
    Say("authenticate refused");
    return FrameworkReply::Error(kBadCredentialsCode, "Unknown player or wrong token");
  }
  // The periods ended since are closed first, so the login shows where they left the player.
  if (CloseLeaguePeriods(Now())) records_.Read([&](RecordsStore::Records& r) { found = r.Player(args.id()); });
  // Only a league change rides on the login: a result that left the league as
  // it was stays for "getLeagueInfo", which a device whose requestors saw
  // the period end asks until it has one.
  if (found && found->leagueResult == LeagueResultState::Unseen && found->leaguePreviousIndex != found->leagueIndex) {
    // Shown now: the device keeps it until its player dismisses it.
    records_.Write([&](RecordsStore::Records& r) {
      std::optional<PlayerRecord> seen = r.Player(args.id());
      if (!seen) return false;
      // Changes the stored record alone. The copy in `found` stays Unseen, which is what
      // SnapshotOf tests, so this login still shows the result and the next one does not.
      seen->leagueResult = LeagueResultState::Seen;
      r.PutPlayer(*seen);
      return true;
    });
  }
  PlayerRecord record = std::move(*found);
  // Brings the copy up to date for display without storing it. Nothing is lost: the stored start
  // time is unchanged, and the next Recharge works out the same charges from it.
  Recharge(record, Now());
  {
    std::lock_guard lock(mutex_);
    sessions_[request.connection] = record.id;
  }
  server_->SetPlayer(request.connection, record.id);
  protos::auth::AuthenticateResponse response;
  response.set_time(Now());
  response.set_additional_payload(LoginSnapshot(record));
  Say("authenticate " + record.id + " hard=" + std::to_string(record.hard) + " soft=" + std::to_string(record.soft) +
      " xp=" + std::to_string(record.xp) + " lootboxes=" + std::to_string(record.lootboxes.size()));
  return FrameworkReply::AnswerWith(response);
}

// Sends the document to a logged-in player whose copy differs. The id in the arguments must be the
// one the session holds; an id alone does not identify the caller.
FrameworkReply GameBackend::GetConfigs(const FrameworkRequest& request, const protos::v1::GetConfigsArgs& args) {
  {
    std::lock_guard lock(mutex_);
    const std::string player = LoggedIn(request.connection);
    if (player.empty() || player != args.id()) {
      Say("getConfigs refused");
      return FrameworkReply::Error(kBadCredentialsCode, "Not logged in as that player");
    }
  }
  protos::v1::GetConfigsResponse response;
  std::string line = "getConfigs " + QuotedForLog(args.id());
  for (const protos::v1::ConfigSpec& asked : args.configs()) {
    if (asked.name() != kConfigName) continue;
    // Equal hashes add nothing to the reply, so a config missing from the updated list means that
    // the device's copy is current.
    if (asked.hash() == documentSha1_) {
      line += " unchanged " + asked.name();
      continue;
    }
    protos::v1::Config* config = response.add_updated_configs();
    config->set_name(asked.name());
    config->set_data(options_.document);
    line += " sent " + asked.name();
  }
  Say(line);
  return FrameworkReply::AnswerWith(response);
}

// Puts the session's player in the queue and answers at once; the match itself arrives later as a
// push from MatchmakingLoop.
FrameworkReply GameBackend::FindMatch(const FrameworkRequest& request, const protos::FindMatchArgs& args) {
  std::size_t queued = 0;
  std::string playerId;
  {
    std::lock_guard lock(mutex_);
    playerId = LoggedIn(request.connection);
    if (playerId.empty()) return FrameworkReply::Error(kBadCredentialsCode, "Not logged in");
    QueuedPlayer entry;
    entry.connection = request.connection;
    entry.playerId = playerId;
    // Loadouts are kept as the device asked for them. What the player owns and the limits are
    // applied in FormMatch, when the match is formed.
    entry.missiles.assign(args.missiles().begin(), args.missiles().end());
    entry.countermeasures.assign(args.countermeasures().begin(), args.countermeasures().end());
    entry.enhancements.assign(args.enhancements().begin(), args.enhancements().end());
    // A steady clock, so a change of the system time neither expires the queue nor prolongs it.
    entry.queuedAt = std::chrono::steady_clock::now();
    matchmaker_.Queue(std::move(entry));
    queued = matchmaker_.Queued();
  }
  // Wakes the loop after the lock is released, so it need not wait for its next tick or block on
  // the mutex. The region goes into the log line and has no part in the queue entry.
  wake_.notify_all();
  Say("findMatch " + playerId + " queued " + std::to_string(queued) + "/" +
      std::to_string(options_.matchmaking.seats) + " region " + QuotedForLog(args.regionname()));
  return FrameworkReply::Answer("");
}

// Answers the same whether or not the player was queued, so cancelling twice does no harm.
FrameworkReply GameBackend::CancelMatchmaking(const FrameworkRequest& request) {
  std::lock_guard lock(mutex_);
  const bool left = matchmaker_.Leave(request.connection);
  Say(std::string("cancelMatchmaking ") + (left ? "left" : "was not queued"));
  return FrameworkReply::Answer("");
}

// Lists one region holding the one match host, the same address that a found match is sent with.
FrameworkReply GameBackend::GetIPsPerRegion(const FrameworkRequest&) {
  protos::GetIPsPerRegionResponse response;
  (*response.mutable_ipsperregion())["na"].add_ips(options_.matchHost);
  return FrameworkReply::AnswerWith(response);
}

// Fills `roster` and stores the match, returning its id, or an empty string if it was not stored.
// MatchmakingLoop calls it with mutex_ held, so nothing in here may lock that mutex.
std::string GameBackend::FormMatch(const std::vector<QueuedPlayer>& group, protos::MatchInfo& roster) {
  const Json document = Json::parse(options_.document, nullptr, false);
  const std::int64_t missileMax = DocumentNumber(document, {"Missiles", "MaxPerMatch"}, 10);
  const std::int64_t flareMax = DocumentNumber(document, {"PlayerFlare", "MaxPerMatch"}, 5);
  // An enhancement that the document does not list, or lists without a whole-number limit, gets 0
  // and is therefore not carried.
  auto enhancementMax = [&](const std::string& id) -> std::int64_t {
    if (document.contains("Enhancements") && document["Enhancements"].is_array())
      for (const Json& e : document["Enhancements"])
        if (e.is_object() && e.value("ConsumableId", "") == id && e.contains("MaxPerMatch") &&
            e["MaxPerMatch"].is_number_integer())
          return e["MaxPerMatch"].get<std::int64_t>();
    return 0;
  };

  std::string matchId;
  const bool stored = records_.Write([&](RecordsStore::Records& r) {
    // The message belongs to the caller, so the transaction starts it from empty and seats are not
    // added to what it held before.
    roster.Clear();
    const std::int64_t number = r.Take("match");
    matchId = "match-" + std::to_string(number);
    const std::int64_t now = Now();
    // A group larger than the configured seats still gets a seat for each player. With 10 seats
    // and a group of 3, seats 0 to 2 are the players and 3 to 9 become Bot1 to Bot7.
    const std::size_t seats = std::max(options_.matchmaking.seats, group.size());
    std::vector<std::string> humans;
    for (std::size_t i = 0; i < seats; ++i) {
      protos::MatchPlayer* seat = roster.add_players();
      // Even seats attack and odd ones defend. As the players take the first seats, they are
      // spread over both sides: three players give two attackers and one defender.
      seat->set_attacker(i % 2 == 0);
      seat->set_aircraftid(options_.starting.aircraftId);
      if (i >= group.size()) {
        // A computer seat: no id, the default loadout.
        seat->set_name("Bot" + std::to_string(i + 1 - group.size()));
        for (const char* missile : {"missile_fast", "missile_strong", "missile_tracking"}) {
          protos::Consumable* item = seat->add_missiles();
          item->set_itemid(missile);
          item->set_amount(3);
        }
        protos::Consumable* flares = seat->add_countermeasures();
        flares->set_itemid("flare");
        flares->set_amount(5);
        continue;
      }
      const QueuedPlayer& queued = group[i];
      seat->set_id(queued.playerId);
      // Noted before the account is looked up, so the match is also filed under a player whose
      // account is missing, and EndMatch can find it by that id.
      humans.push_back(queued.playerId);
      std::optional<PlayerRecord> found = r.Player(queued.playerId);
      // Without an account the seat keeps its id and the default aircraft but gets no name or
      // items, and no fuel is taken.
      if (!found) continue;
      PlayerRecord& record = *found;
      // The match costs its fuel; a full tank starts recharging now.
      Recharge(record, now);
      TakeFuel(record, fuel_.chargesPerMatch, now);
      // Stored in the transaction that stores the match, so fuel is not spent on a match that does
      // not exist.
      r.PutPlayer(record);
      seat->set_name(record.name);
      seat->set_xp(record.xp);
      seat->set_aircraftid(record.aircraftId);
      // What the player equipped, as far as it owns it, up to the match's limit; each id once.
      auto carry = [&](const std::vector<std::string>& loadout, std::int64_t limit,
                       google::protobuf::RepeatedPtrField<protos::Consumable>* into,
                       const std::function<std::int64_t(const std::string&)>& limitOf) {
        std::set<std::string> seen;
        for (const std::string& id : loadout) {
          // At most three distinct ids are looked at, owned or not. A loadout of a, a, b, c, d
          // gives a, b and c: the second a is a repeat, and d comes after three are seen.
          if (seen.size() >= 3 || !seen.insert(id).second) continue;
          const auto owned = record.consumables.find(id);
          // A list uses either one limit for all its ids or a limit looked up for each id.
          const std::int64_t max = limitOf ? limitOf(id) : limit;
          // Owning 7 with a limit of 5 carries 5. The inventory is not reduced here; EndMatch
          // takes off what the match reports as used, which CheckResult holds to the amounts
          // carried.
          const std::int64_t amount =
              owned == record.consumables.end() ? 0 : std::min<std::int64_t>(owned->second, max);
          if (amount <= 0) continue;
          protos::Consumable* item = into->Add();
          item->set_itemid(id);
          item->set_amount(static_cast<std::int32_t>(amount));
        }
      };
      carry(queued.missiles, missileMax, seat->mutable_missiles(), nullptr);
      carry(queued.countermeasures, flareMax, seat->mutable_countermeasures(), nullptr);
      // The limit of 0 plays no part here, because enhancementMax answers for each id.
      carry(queued.enhancements, 0, seat->mutable_enhancements(), enhancementMax);
    }
    // Stored without an answer, which is how EndMatch tells an open match from an ended one. The
    // time is kept as well, for CheckResult's cap on xp.
    r.PutMatch({matchId, number, now, roster.SerializeAsString(), std::nullopt, 0}, humans);
    return true;
  });
  return stored ? matchId : std::string();
}

// Runs on its own thread and holds mutex_ except while it waits or pushes. Each pass removes
// closed connections, then players who waited too long, and forms groups from those who are left;
// another order could seat a player who is gone.
void GameBackend::MatchmakingLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // The wait releases the mutex. The 100 ms limit keeps passes coming without a notification,
    // since the queue timeout and Form depend on the time as well as on new players.
    wake_.wait_for(lock, std::chrono::milliseconds(100));
    if (stopping_) break;
    // A device that left while queued takes no seat: the match server would wait for it.
    std::vector<QueuedPlayer> gone;
    // Collected first and removed afterwards, so the queue is not altered while it is being
    // walked.
    for (const QueuedPlayer& player : matchmaker_.Waiting())
      if (!server_->IsOpen(player.connection)) gone.push_back(player);
    for (const QueuedPlayer& player : gone) {
      matchmaker_.Leave(player.connection);
      Say("left the queue " + player.playerId + " (its connection closed)");
    }
    const auto steadyNow = std::chrono::steady_clock::now();
    // A timeout of zero or less lets players wait without limit.
    if (options_.queueTimeout.count() > 0) {
      std::vector<QueuedPlayer> late;
      for (const QueuedPlayer& player : matchmaker_.Waiting())
        if (steadyNow - player.queuedAt >= options_.queueTimeout) late.push_back(player);
      // Removed before the push, which lets go of the lock: from then on a player may queue again,
      // and that new entry must not be the one removed.
      for (const QueuedPlayer& player : late) matchmaker_.Leave(player.connection);
      if (!late.empty()) PushMatchError(lock, late, "no match within the queue's time");
    }
    for (const std::vector<QueuedPlayer>& group : matchmaker_.Form(steadyNow)) {
      // Without a match server there is nothing to send them to: nothing is taken from them.
      if (options_.matchPort <= 0) {
        PushMatchError(lock, group, "no match server is offered");
        continue;
      }
      protos::MatchFoundPush push;
      const std::string matchId = FormMatch(group, *push.mutable_matchinfo());
      std::string ids;
      for (const QueuedPlayer& player : group) ids += (ids.empty() ? "" : ",") + player.playerId;
      if (matchId.empty()) {
        // Nothing was taken from them: they queue again.
        Logger::Error("[GameBackend] The match of {0} could not be stored; they wait for the next", ids);
        // The entries go back with the queuedAt they came with, not a new time of joining.
        for (const QueuedPlayer& player : group) matchmaker_.Queue(player);
        continue;
      }
      push.set_matchid(matchId);
      push.set_host(options_.matchHost);
      push.set_port(options_.matchPort);
      // Serialised once, as each player of the group gets the same message.
      const std::string body = push.SerializeAsString();
      // The match is stored by now, so handlers may use the queue and the sessions while the
      // pushes and the log line go out.
      lock.unlock();
      // Queued on each connection, never waited for: a device that stops reading holds up nobody.
      int sent = 0;
      for (const QueuedPlayer& player : group) {
        if (server_->Push(player.connection, BackendRoutes::MatchmakingMatchFoundPush, body)) ++sent;
        else Logger::Error("[GameBackend] {0} left before its match {1} was found", player.playerId, matchId);
      }
      // The seats beyond the group: a roster of 10 with 3 players gives 7.
      const std::size_t bots = static_cast<std::size_t>(push.matchinfo().players_size()) - group.size();
      Say("matchFound " + matchId + " " + ids + " +" + std::to_string(bots) + " computer seats, sent to " +
          std::to_string(sent) + ", server " + options_.matchHost + ":" + std::to_string(options_.matchPort));
      // Taken back before the next group, because FormMatch and the queue calls rely on it, and so
      // does the wait at the top of the loop.
      lock.lock();
    }
  }
}

// Must be called with the lock held and returns with it held, but releases it while sending.
// Whatever the caller read from the queue before the call may have changed after it.
void GameBackend::PushMatchError(std::unique_lock<std::mutex>& lock, const std::vector<QueuedPlayer>& players,
                                 const std::string& reason) {
  protos::MatchErrorPush push;
  push.set_reason(reason);
  const std::string body = push.SerializeAsString();
  lock.unlock();
  for (const QueuedPlayer& player : players) {
    server_->Push(player.connection, BackendRoutes::MatchmakingMatchErrorPush, body);
    Say("matchError " + player.playerId + ": " + reason);
  }
  lock.lock();
}

// Hands a match server the stored roster of a match together with the configuration document. It
// changes nothing, so it can be asked again.
velmora::RemoteReply GameBackend::GetMatchInfo(std::span<const std::uint8_t> payload) {
  protos::GetMatchInfoArgs args;
  if (!args.ParseFromArray(payload.data(), static_cast<int>(payload.size()))) {
    Logger::Error("[GameBackend] getMatchInfo with unreadable arguments; refused");
    return velmora::ReplyError("BAD_REQUEST", "unreadable arguments");
  }
  std::optional<StoredMatch> match;
  // A failed read answers UNAVAILABLE and an unknown match NOT_FOUND, so the caller can tell
  // whether asking again makes sense.
  if (!records_.Read([&](RecordsStore::Records& r) { match = r.Match(args.matchid()); }))
    return velmora::ReplyError("UNAVAILABLE", "the records could not be read");
  protos::GetMatchInfoResponse response;
  // A stored roster that does not parse is answered like an unknown match.
  if (!match || !response.mutable_matchinfo()->ParseFromString(match->roster)) {
    Logger::Error("[GameBackend] getMatchInfo for unknown match {0}; refused", QuotedForLog(args.matchid()));
    return velmora::ReplyError("NOT_FOUND", "no match " + QuotedForLog(args.matchid()));
  }
  // The very text that GetConfigs gives to devices, so both sides play by the same numbers.
  response.set_config(options_.document);
  Say("getMatchInfo " + QuotedForLog(args.matchid()) + " " + std::to_string(response.matchinfo().players_size()) + " seats");
  return velmora::ReplyWith(ToBytes(response.SerializeAsString()));
}

// Returns an empty string if the results fit the match, else the reason in words, which EndMatch
// logs and sends back. One bad entry refuses the whole report, so a match is not booked for some
// of its players and denied to others.
std::string GameBackend::CheckResult(const protos::EndMatchArgs& args, const protos::MatchInfo& roster,
                                     std::int64_t seconds) const {
  // Points into `roster`, which must outlive the map.
  std::map<std::string, const protos::MatchPlayer*> seats;
  for (const protos::MatchPlayer& seat : roster.players())
    if (IsHumanPlayerId(seat.id())) seats[seat.id()] = &seat;
  // With 150 xp per second and a match of 60 seconds the cap is 150 * (60 + 10) = 10500. A
  // negative duration, as after a clock set back, counts as 0 and leaves 1500.
  const std::int64_t xpMax = xpPerSecond_ * (std::max<std::int64_t>(seconds, 0) + kEndScoringEvents);
  std::set<std::string> named;
  for (const protos::EndMatchPlayerInfo& result : args.players()) {
    const std::string who = QuotedForLog(result.id());
    const auto seat = seats.find(result.id());
    if (seat == seats.end()) return "it names " + who + ", who has no seat in it";
    // EndMatch books once for each entry, so a player named twice would be paid twice.
    if (!named.insert(result.id()).second) return "it names " + who + " twice";
    if (result.xpgain() < 0 || result.xpgain() > xpMax)
      return "the xp gain " + std::to_string(result.xpgain()) + " of " + who + " is not within 0.." +
             std::to_string(xpMax) + " for " + std::to_string(seconds) + " s";
    if (result.softcurrencygain() < 0 || result.softcurrencygain() > softPerMatch_)
      return "the soft currency gain " + std::to_string(result.softcurrencygain()) + " of " + who +
             " is not within 0.." + std::to_string(softPerMatch_);
    if (result.hardcurrencygain() != 0)
      return "the hard currency gain " + std::to_string(result.hardcurrencygain()) + " of " + who +
             " is more than a match gives";
    // Measured against what the seat carried, not against what the player owns now, which may have
    // changed since the match was formed.
    const auto carried = CarriedBy(*seat->second);
    for (const auto& [item, used] : result.usedconsumables()) {
      const auto it = carried.find(item);
      const std::int64_t had = it == carried.end() ? 0 : it->second;
      if (used < 0 || used > had)
        return who + " used " + std::to_string(used) + " of " + QuotedForLog(item) + ", carrying " +
               std::to_string(had);
    }
  }
  // The other direction of the check: the loop above finds names without a seat, this one finds
  // seats without a result.
  for (const auto& [id, seat] : seats)
    if (!named.count(id)) return "it leaves out " + QuotedForLog(id);
  return {};
}

// Books a match's results once, however often they are reported. The transaction picks the match,
// checks the report, and stores balances and answer together; logging and pushes wait until it has
// returned.
velmora::RemoteReply GameBackend::EndMatch(std::span<const std::uint8_t> payload) {
  protos::EndMatchArgs args;
  if (!args.ParseFromArray(payload.data(), static_cast<int>(payload.size()))) {
    Logger::Error("[GameBackend] endMatch with unreadable arguments; refused");
    return velmora::ReplyError("BAD_REQUEST", "unreadable arguments");
  }
  if (args.players_size() == 0) {
    Logger::Error("[GameBackend] endMatch naming no player; refused");
    return velmora::ReplyError("NOT_FOUND", "no match of these players");
  }
  std::set<std::string> named;
  for (const protos::EndMatchPlayerInfo& result : args.players()) named.insert(result.id());

  // Write gives back just a bool, so the lambda notes here why it stopped, and the switch below
  // turns that into a reply.
  enum class Outcome { Booked, Repeat, Refused, NotFound } outcome = Outcome::NotFound;
  std::string matchId, refusal, answer;
  std::vector<std::string> lines;
  std::map<std::string, std::vector<PlayerQuest>> advanced;
  const bool committed = records_.Write([&](RecordsStore::Records& r) {
    // Reset inside the lambda, so that a further run of it starts clean and does not repeat lines
    // or quests of the run before.
    outcome = Outcome::NotFound;
    lines.clear();
    advanced.clear();
    // The results name no match: it is the latest open one of the first
    // player whose humans they name, else an ended one they name (a repeat),
    // else the latest open one holding the first player (to say what is wrong).
    std::optional<StoredMatch> open, ended, nearest;
    protos::MatchInfo openRoster, nearestRoster;
    for (StoredMatch& candidate : r.MatchesOf(args.players(0).id(), kMatchesLookedAt)) {
      protos::MatchInfo roster;
      if (!roster.ParseFromString(candidate.roster)) continue;
      // The sets must be equal: one human more or less makes it a different match.
      const bool same = HumansOf(roster) == named;
      if (!candidate.answer && same && !open) {
        open = candidate;
        openRoster = roster;
      } else if (candidate.answer && same && !ended) {
        ended = candidate;
      } else if (!candidate.answer && !nearest) {
        nearest = candidate;
        nearestRoster = roster;
      }
    }
    // An open match wins over an ended one, since the same players may meet again. With match-7
    // ended and match-8 open for the same humans, the results go to match-8.
    if (!open && ended) {
      outcome = Outcome::Repeat;
      matchId = ended->id;
      // The reply stored with the first booking is sent again, so the match server gets the same
      // lootbox ids and nothing new is drawn.
      answer = *ended->answer;
      return false;
    }
    if (!open && !nearest) return false;
    // The nearest match is used just to explain a refusal. Its humans differ from those named, so
    // CheckResult finds either a name without a seat or a seat left out, and nothing is booked on
    // it.
    const StoredMatch& match = open ? *open : *nearest;
    matchId = match.id;
    // Counted from the moment the match was formed, so the time players took to join widens the xp
    // cap a little.
    refusal = CheckResult(args, open ? openRoster : nearestRoster, Now() - match.formedAt);
    if (!refusal.empty()) {
      outcome = Outcome::Refused;
      return false;
    }

    protos::EndMatchResponse response;
    for (const protos::EndMatchPlayerInfo& result : args.players()) {
      // Added before anything can skip the player, so the reply has one entry per result in the
      // same order. An entry left empty means no lootbox.
      protos::Lootbox* lootbox = response.add_lootboxes();
      std::optional<PlayerRecord> found = r.Player(result.id());
      if (!found) {
        Logger::Error("[GameBackend] endMatch {0}: {1} has no account; nothing booked for it", matchId,
                      QuotedForLog(result.id()));
        continue;
      }
      PlayerRecord& record = *found;
      const std::int64_t xp = result.xpgain();
      const std::int64_t soft = result.softcurrencygain();
      const std::int64_t hard = result.hardcurrencygain();
      // The rewards of every rank this match's xp reaches.
      std::int64_t rankHard = 0, rankSoft = 0;
      // Kept apart from the sums, because a rank without rewards still fills the tank.
      bool rankReached = false;
      // Needs the xp from before this match, so it must run before the gain is added. With 950 xp
      // and a gain of 200, the ranks at 1000 and 1100 are paid and the one at 1200 is not. A rank
      // at exactly 950 counts as already reached.
      for (const RankReward& rank : ranks_)
        if (rank.xpNeeded > record.xp && rank.xpNeeded <= record.xp + xp) {
          rankHard += std::max<std::int64_t>(rank.hard, 0);
          rankSoft += std::max<std::int64_t>(rank.soft, 0);
          rankReached = true;
        }
      if (rankReached) {
        // A rank reached fills the tank.
        record.energy = std::max(record.energy, fuel_.maxCharges);
        record.energyRechargeStartedAt = 0;
      }
      // The device adds its league's match bonus to what the match gave, as the end screen shows it.
      const std::int64_t leagueBonus =
          std::max<std::int64_t>(store_->leagues.GetByIndex(record.leagueIndex).SoftCurrencyMatchBonus, 0);
      // The league bonus is added here, on top of the reported gain. It is not part of what
      // CheckResult limits, and it is paid for a loss as well as a win.
      record.xp += xp;
      record.soft += soft + rankSoft + leagueBonus;
      record.hard += hard + rankHard;
      (result.haswon() ? record.wins : record.losses) += 1;
      // Changes the record, so it comes before PutPlayer. The quests it returns are kept aside and
      // pushed once the results are stored.
      if (auto quests = AdvanceQuests(record, result.haswon(), Now()); !quests.empty())
        advanced[record.id] = std::move(quests);
      for (const auto& [item, used] : result.usedconsumables()) {
        const auto owned = record.consumables.find(item);
        // An item the player no longer has is skipped, and the line below stops at zero, in case
        // some were spent elsewhere during the match.
        if (owned == record.consumables.end() || used <= 0) continue;
        owned->second = std::max(0, owned->second - used);
      }
      std::string line = "endMatch " + matchId + " " + record.id + (result.haswon() ? " won" : " lost") + " xp+" +
                         std::to_string(xp) + " soft+" + std::to_string(soft) + " hard+" + std::to_string(hard);
      if (rankHard || rankSoft)
        line += " rank reward hard+" + std::to_string(rankHard) + " soft+" + std::to_string(rankSoft);
      if (leagueBonus) line += " league bonus soft+" + std::to_string(leagueBonus);
      // All the boxes a player holds count, those on their way included. With a limit of 4, a
      // winner holding 3 gets one and a winner holding 4 gets none.
      if (result.haswon() && static_cast<std::int32_t>(record.lootboxes.size()) < lootboxLimit_) {
        OwnedLootbox box{"lb-" + std::to_string(r.Take("lootbox")), options_.lootboxQuality};
        record.lootboxes.push_back(box);
        lootbox->set_lootboxid(box.id);
        lootbox->set_quality(box.quality);
        line += " lootbox " + box.id + " " + box.quality;
      }
      r.PutPlayer(record);
      // Given the same transaction, so the clan's share is stored or dropped together with the
      // player's.
      clans_->BookMatch(r, record.id, xp, Now());
      lines.push_back(line + " -> xp=" + std::to_string(record.xp) + " soft=" + std::to_string(record.soft) +
                      " hard=" + std::to_string(record.hard) + " energy=" + std::to_string(record.energy));
    }
    answer = response.SerializeAsString();
    // Stores the answer and thereby ends the match. As this is in the transaction that changes the
    // balances, a report sent again finds the match ended and is not booked twice.
    r.EndMatch(matchId, answer, Now());
    outcome = Outcome::Booked;
    return true;
  });
  switch (outcome) {
    case Outcome::Booked:
      // Booked in the lambda but not committed: leave the switch for the UNAVAILABLE answer, with
      // nothing logged as booked or pushed to players.
      if (!committed) break;
      for (const std::string& line : lines) Say(line);
      PushQuestsProgress(advanced);
      return velmora::ReplyWith(ToBytes(answer));
    case Outcome::Repeat:
      Logger::Error("[GameBackend] endMatch for {0} again; the results stay booked once", matchId);
      // A repeat is answered as a success, so a match server that lost the first reply can finish
      // normally.
      return velmora::ReplyWith(ToBytes(answer));
    case Outcome::Refused:
      Logger::Error("[GameBackend] endMatch for {0} refused, nothing booked: {1}", matchId, refusal);
      return velmora::ReplyError("BAD_REQUEST", refusal);
    case Outcome::NotFound:
      if (!committed && !matchId.empty()) break;
      Logger::Error("[GameBackend] endMatch for players of no open match formed here; refused");
      return velmora::ReplyError("NOT_FOUND", "no match of these players");
  }
  // The transaction did not commit: nothing is booked, and the match server may send it again.
  Logger::Error("[GameBackend] endMatch for {0} could not be stored; nothing booked", matchId);
  // A code of its own, apart from BAD_REQUEST, because the report itself was not at fault.
  return velmora::ReplyError("UNAVAILABLE", "the results could not be stored");
}

}  // namespace cv
