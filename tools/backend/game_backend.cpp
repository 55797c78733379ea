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
#include "metagame/client/backend_routes.h"
#include "platform/core/secret.h"
#include "platform/core/sha1.h"
#include "platform/files/json.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "protos/get_configs_args.pb.h"
#include "protos/get_configs_response.pb.h"

namespace cv {

using testing::ArrivedRequest;
using testing::BackendReply;

namespace {

constexpr const char* kConfigName = "corvantis";
constexpr const char* kGetMatchInfoRoute = "metagame.matchRemote.getMatchInfo";
constexpr const char* kEndMatchRoute = "metagame.matchRemote.endMatch";
constexpr const char* kInstantRespawnRoute = "metagame.matchRemote.instantRespawn";

std::int64_t WallClockSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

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

// The login snapshot of a record; creation and login carry the same fields.
template <typename Snapshot>
Snapshot SnapshotOf(const PlayerRecord& record) {
  Snapshot snapshot;
  snapshot.set_playerid(record.id);
  snapshot.set_playername(record.name);
  snapshot.set_playerhardcurrency(record.hard);
  snapshot.set_playersoftcurrency(record.soft);
  snapshot.set_playerxp(record.xp);
  snapshot.set_wins(record.wins);
  snapshot.set_losses(record.losses);
  snapshot.set_tier(1);
  snapshot.set_createdatunix(record.createdAt);
  protos::Aircraft* aircraft = snapshot.add_aircrafts();
  aircraft->set_id(record.id + "-aircraft-1");
  aircraft->set_aircraftid(record.aircraftId);
  aircraft->set_selected(true);
  snapshot.mutable_playerenergy()->set_charges(record.energy);
  snapshot.mutable_playerenergy()->set_freerechargestartedatunix(record.energyRechargeStartedAt);
  snapshot.mutable_freeitem()->set_type("soft");
  snapshot.mutable_freeitem()->set_amount(100);
  for (const auto& [item, amount] : record.consumables) {
    protos::Consumable* consumable = snapshot.add_consumables();
    consumable->set_itemid(item);
    consumable->set_amount(amount);
  }
  for (const OwnedLootbox& box : record.lootboxes) {
    protos::Lootbox* lootbox = snapshot.add_lootboxes();
    lootbox->set_lootboxid(box.id);
    lootbox->set_quality(box.quality);
  }
  return snapshot;
}

// A whole number under a dotted path of the document, or `fallback`.
std::int64_t DocumentNumber(const Json& document, std::initializer_list<const char*> path, std::int64_t fallback) {
  const Json* at = &document;
  for (const char* key : path) {
    if (!at->is_object() || !at->contains(key)) return fallback;
    at = &(*at)[key];
  }
  return at->is_number_integer() ? at->get<std::int64_t>() : fallback;
}

velmora::Bytes ToBytes(const std::string& text) { return velmora::Bytes(text.begin(), text.end()); }

}  // namespace

GameBackend::GameBackend(GameBackendOptions options, testing::TestCertificates certificates)
    : options_(std::move(options)),
      certificates_(std::move(certificates)),
      records_(options_.recordsFile),
      matchmaker_(options_.matchmaking) {
  testing::TestBackendOptions serverOptions;
  serverOptions.certificates = certificates_;
  serverOptions.serializer = FrameworkSerializer::Protobuf;
  server_ = std::make_unique<testing::TestBackendServer>(serverOptions);
  const std::pair<const char*, BackendReply (GameBackend::*)(const ArrivedRequest&)> routes[] = {
      {BackendRoutes::AuthenticationCreateAccount, &GameBackend::CreateAccount},
      {BackendRoutes::AuthenticationAuthenticate, &GameBackend::Authenticate},
      {BackendRoutes::ConfigurationGetConfigs, &GameBackend::GetConfigs},
      {BackendRoutes::MatchmakingFindMatch, &GameBackend::FindMatch},
      {BackendRoutes::MatchmakingCancelMatchmaking, &GameBackend::CancelMatchmaking},
      {BackendRoutes::MatchmakingGetIPsPerRegion, &GameBackend::GetIPsPerRegion},
  };
  for (const auto& [route, handler] : routes)
    server_->On(route, [this, handler = handler](const ArrivedRequest& request) { return (this->*handler)(request); });
  cluster_.RegisterRemote(kGetMatchInfoRoute, [this](std::span<const std::uint8_t> p) { return GetMatchInfo(p); });
  cluster_.RegisterRemote(kEndMatchRoute, [this](std::span<const std::uint8_t> p) { return EndMatch(p); });
  cluster_.RegisterRemote(kInstantRespawnRoute, [](std::span<const std::uint8_t>) { return velmora::ReplyWith({}); });
}

GameBackend::~GameBackend() { Stop(); }

bool GameBackend::Start(std::string* error) {
  const Json document = Json::parse(options_.document, nullptr, false);
  if (!document.is_object()) {
    *error = "the configuration document is not a JSON object";
    return false;
  }
  documentSha1_ = Sha1Hex(options_.document);
  lootboxLimit_ = static_cast<std::int32_t>(DocumentNumber(document, {"Lootbox", "InventoryLimit"}, 4));
  fuel_.maxCharges = DocumentNumber(document, {"Energy", "MaxCharges"}, options_.starting.energy);
  fuel_.chargesPerMatch = std::max<std::int64_t>(DocumentNumber(document, {"Energy", "ChargesPerMatch"}, 0), 0);
  fuel_.rechargeSeconds = DocumentNumber(document, {"Energy", "FreeRechargeDurationSeconds"}, 0);
  ranks_.clear();
  if (document.contains("Ranks") && document["Ranks"].is_array())
    for (const Json& rank : document["Ranks"])
      if (rank.is_object())
        ranks_.push_back({DocumentNumber(rank, {"XpNeeded"}, 0), DocumentNumber(rank, {"HardCurrencyReward"}, 0),
                          DocumentNumber(rank, {"SoftCurrencyReward"}, 0)});
  {
    std::lock_guard lock(mutex_);
    if (!records_.Load(error)) return false;
    // A file read in part is written whole at once, so that what is left matches what is served.
    if (!records_.Backup().empty() && !records_.Save(error)) return false;
  }
  server_->Start();
  if (!options_.natsUrl.empty() && !options_.etcdUrl.empty()) {
    velmora::NatsConfig nats;
    nats.endpoint = options_.natsUrl;
    nats.serverShutdownDeadlineMs = 2000;
    velmora::SDConfig sd;
    sd.endpoints = options_.etcdUrl;
    sd.etcdPrefix = options_.etcdPrefix;
    sd.maxNumberOfRetries = 3;
    velmora::Server self;
    self.id = options_.serverId;
    self.type = "metagame";
    self.metadata = Json{{"stack", options_.stack}}.dump();
    self.hostname = HostName();
    try {
      cluster_.Initialize(nats, sd, self, velmora::NativeLogLevel::Warn, nullptr);
    } catch (const std::exception& e) {
      *error = std::string("cannot join the backend cluster: ") + e.what();
      server_->Stop();
      return false;
    }
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  matchmaking_ = std::thread([this] { MatchmakingLoop(); });
  started_ = true;
  return true;
}

void GameBackend::Stop() {
  if (!started_) return;
  started_ = false;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (matchmaking_.joinable()) matchmaking_.join();
  cluster_.Terminate();
  server_->Stop();
}

std::int64_t GameBackend::Now() const { return options_.clock ? options_.clock() : WallClockSeconds(); }

void GameBackend::Recharge(PlayerRecord& record, std::int64_t now) const {
  if (record.energy >= fuel_.maxCharges) {
    record.energyRechargeStartedAt = 0;
    return;
  }
  if (fuel_.rechargeSeconds <= 0 || now < record.energyRechargeStartedAt) return;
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

void GameBackend::Say(const std::string& line) const {
  if (log_) log_(line);
}

std::optional<PlayerRecord> GameBackend::Record(const std::string& playerId) const {
  std::lock_guard lock(mutex_);
  const auto& players = records_.Data().players;
  const auto it = players.find(playerId);
  if (it == players.end()) return std::nullopt;
  return it->second;
}

const PlayerRecord* GameBackend::LoggedIn(int connection) const {
  const auto session = sessions_.find(connection);
  if (session == sessions_.end()) return nullptr;
  const auto& players = records_.Data().players;
  const auto it = players.find(session->second);
  return it == players.end() ? nullptr : &it->second;
}

BackendReply GameBackend::CreateAccount(const ArrivedRequest& request) {
  protos::auth::CreateAccountArgs args;
  if (!args.ParseFromString(request.body)) {
    Logger::Error("[GameBackend] Malformed account creation on connection {0}; refused", request.connection);
    return BackendReply::Error(kBadRequestCode, "Malformed account creation");
  }
  const std::string token = RandomHexToken();
  PlayerRecord record;
  {
    std::lock_guard lock(mutex_);
    BackendRecordsData& data = records_.Data();
    record.id = "p" + std::to_string(data.nextPlayer);
    record.name = "Pilot " + std::to_string(data.nextPlayer);
    record.tokenSha256 = Sha256Hex(token);
    record.hard = options_.starting.hard;
    record.soft = options_.starting.soft;
    record.energy = options_.starting.energy;
    record.aircraftId = options_.starting.aircraftId;
    record.consumables = options_.starting.consumables;
    record.createdAt = Now();
    ++data.nextPlayer;
    data.players[record.id] = record;
    std::string error;
    if (!records_.Save(&error)) {
      // An account that is not stored would be gone after a restart: none is issued.
      data.players.erase(record.id);
      return BackendReply::Error(kStorageCode, "The account could not be stored");
    }
    sessions_[request.connection] = record.id;
  }
  protos::auth::CreateAccountResponse response;
  response.set_id(record.id);
  response.set_security_token(token);
  response.set_time(Now());
  response.set_additional_payload(Envelope(SnapshotOf<protos::CreateAccountResponse>(record)));
  Say("createAccount " + record.id + " hard=" + std::to_string(record.hard) + " soft=" + std::to_string(record.soft));
  return BackendReply::Answer(response.SerializeAsString());
}

BackendReply GameBackend::Authenticate(const ArrivedRequest& request) {
  protos::auth::AuthenticateArgs args;
  if (!args.ParseFromString(request.body)) {
    Logger::Error("[GameBackend] Malformed login on connection {0}; refused", request.connection);
    return BackendReply::Error(kBadRequestCode, "Malformed login");
  }
  PlayerRecord record;
  {
    std::lock_guard lock(mutex_);
    const auto& players = records_.Data().players;
    const auto it = players.find(args.id());
    if (it == players.end() || args.security_token().empty() ||
        !ConstantTimeEquals(it->second.tokenSha256, Sha256Hex(args.security_token()))) {
      Say("authenticate refused");
      return BackendReply::Error(kBadCredentialsCode, "Unknown player or wrong token");
    }
    record = it->second;
    Recharge(record, Now());
    sessions_[request.connection] = record.id;
  }
  protos::auth::AuthenticateResponse response;
  response.set_time(Now());
  response.set_additional_payload(Envelope(SnapshotOf<protos::AuthenticateResponse>(record)));
  Say("authenticate " + record.id + " hard=" + std::to_string(record.hard) + " soft=" + std::to_string(record.soft) +
      " xp=" + std::to_string(record.xp) + " lootboxes=" + std::to_string(record.lootboxes.size()));
  return BackendReply::Answer(response.SerializeAsString());
}

BackendReply GameBackend::GetConfigs(const ArrivedRequest& request) {
  protos::v1::GetConfigsArgs args;
  if (!args.ParseFromString(request.body)) {
    Logger::Error("[GameBackend] Malformed configuration request on connection {0}; refused", request.connection);
    return BackendReply::Error(kBadRequestCode, "Malformed configuration request");
  }
  {
    std::lock_guard lock(mutex_);
    const PlayerRecord* player = LoggedIn(request.connection);
    if (!player || player->id != args.id()) {
      Say("getConfigs refused");
      return BackendReply::Error(kBadCredentialsCode, "Not logged in as that player");
    }
  }
  protos::v1::GetConfigsResponse response;
  std::string line = "getConfigs " + args.id();
  for (const protos::v1::ConfigSpec& asked : args.configs()) {
    if (asked.name() != kConfigName) continue;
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
  return BackendReply::Answer(response.SerializeAsString());
}

BackendReply GameBackend::FindMatch(const ArrivedRequest& request) {
  protos::FindMatchArgs args;
  if (!args.ParseFromString(request.body)) {
    Logger::Error("[GameBackend] Malformed match search on connection {0}; refused", request.connection);
    return BackendReply::Error(kBadRequestCode, "Malformed match search");
  }
  std::size_t queued = 0;
  std::string playerId;
  {
    std::lock_guard lock(mutex_);
    const PlayerRecord* player = LoggedIn(request.connection);
    if (!player) return BackendReply::Error(kBadCredentialsCode, "Not logged in");
    playerId = player->id;
    QueuedPlayer entry;
    entry.connection = request.connection;
    entry.playerId = playerId;
    entry.missiles.assign(args.missiles().begin(), args.missiles().end());
    entry.countermeasures.assign(args.countermeasures().begin(), args.countermeasures().end());
    entry.enhancements.assign(args.enhancements().begin(), args.enhancements().end());
    entry.queuedAt = std::chrono::steady_clock::now();
    matchmaker_.Queue(std::move(entry));
    queued = matchmaker_.Queued();
  }
  wake_.notify_all();
  Say("findMatch " + playerId + " queued " + std::to_string(queued) + "/" +
      std::to_string(options_.matchmaking.seats) + " region " + args.regionname());
  return BackendReply::Answer("");
}

BackendReply GameBackend::CancelMatchmaking(const ArrivedRequest& request) {
  std::lock_guard lock(mutex_);
  const bool left = matchmaker_.Leave(request.connection);
  Say(std::string("cancelMatchmaking ") + (left ? "left" : "was not queued"));
  return BackendReply::Answer("");
}

BackendReply GameBackend::GetIPsPerRegion(const ArrivedRequest&) {
  protos::GetIPsPerRegionResponse response;
  (*response.mutable_ipsperregion())["na"].add_ips(options_.matchHost);
  return BackendReply::Answer(response.SerializeAsString());
}

std::string GameBackend::FormMatch(const std::vector<QueuedPlayer>& group) {
  BackendRecordsData& data = records_.Data();
  const std::string matchId = "match-" + std::to_string(data.nextMatch++);
  const Json document = Json::parse(options_.document, nullptr, false);
  const std::int64_t missileMax = DocumentNumber(document, {"Missiles", "MaxPerMatch"}, 10);
  const std::int64_t flareMax = DocumentNumber(document, {"PlayerFlare", "MaxPerMatch"}, 5);
  auto enhancementMax = [&](const std::string& id) -> std::int64_t {
    if (document.contains("Enhancements") && document["Enhancements"].is_array())
      for (const Json& e : document["Enhancements"])
        if (e.is_object() && e.value("ConsumableId", "") == id && e.contains("MaxPerMatch") &&
            e["MaxPerMatch"].is_number_integer())
          return e["MaxPerMatch"].get<std::int64_t>();
    return 0;
  };

  Match match;
  const std::size_t seats = std::max(options_.matchmaking.seats, group.size());
  for (std::size_t i = 0; i < seats; ++i) {
    protos::MatchPlayer* seat = match.roster.add_players();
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
    const auto it = data.players.find(queued.playerId);
    seat->set_id(queued.playerId);
    if (it == data.players.end()) continue;
    PlayerRecord& record = it->second;
    // The match costs its fuel; a full tank starts recharging now.
    const std::int64_t now = Now();
    Recharge(record, now);
    if (fuel_.chargesPerMatch > 0) {
      if (record.energy >= fuel_.maxCharges) record.energyRechargeStartedAt = now;
      record.energy = std::max<std::int64_t>(record.energy - fuel_.chargesPerMatch, 0);
    }
    seat->set_name(record.name);
    seat->set_xp(record.xp);
    seat->set_aircraftid(record.aircraftId);
    // What the player equipped, as far as it owns it, up to the match's limit; each id once.
    auto carry = [&](const std::vector<std::string>& loadout, std::int64_t limit,
                     google::protobuf::RepeatedPtrField<protos::Consumable>* into,
                     const std::function<std::int64_t(const std::string&)>& limitOf) {
      std::set<std::string> seen;
      for (const std::string& id : loadout) {
        if (seen.size() >= 3 || !seen.insert(id).second) continue;
        const auto owned = record.consumables.find(id);
        const std::int64_t max = limitOf ? limitOf(id) : limit;
        const std::int64_t amount = owned == record.consumables.end() ? 0 : std::min<std::int64_t>(owned->second, max);
        if (amount <= 0) continue;
        protos::Consumable* item = into->Add();
        item->set_itemid(id);
        item->set_amount(static_cast<std::int32_t>(amount));
      }
    };
    carry(queued.missiles, missileMax, seat->mutable_missiles(), nullptr);
    carry(queued.countermeasures, flareMax, seat->mutable_countermeasures(), nullptr);
    carry(queued.enhancements, 0, seat->mutable_enhancements(), enhancementMax);
  }
  match.number = data.nextMatch - 1;
  matches_[matchId] = std::move(match);
  records_.Save();
  return matchId;
}

void GameBackend::MatchmakingLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, std::chrono::milliseconds(100));
    if (stopping_) break;
    // A device that left while queued takes no seat: the match server would wait for it.
    std::vector<QueuedPlayer> gone;
    for (const QueuedPlayer& player : matchmaker_.Waiting())
      if (!server_->IsOpen(player.connection)) gone.push_back(player);
    for (const QueuedPlayer& player : gone) {
      matchmaker_.Leave(player.connection);
      Say("left the queue " + player.playerId + " (its connection closed)");
    }
    for (const std::vector<QueuedPlayer>& group : matchmaker_.Form(std::chrono::steady_clock::now())) {
      const std::string matchId = FormMatch(group);
      protos::MatchFoundPush push;
      push.set_matchid(matchId);
      push.set_host(options_.matchHost);
      push.set_port(options_.matchPort);
      *push.mutable_matchinfo() = matches_[matchId].roster;
      const std::string body = push.SerializeAsString();
      std::string ids;
      lock.unlock();
      int sent = 0;
      for (const QueuedPlayer& player : group) {
        ids += (ids.empty() ? "" : ",") + player.playerId;
        if (server_->Push(player.connection, BackendRoutes::MatchmakingMatchFoundPush, body)) ++sent;
        else Logger::Error("[GameBackend] {0} left before its match {1} was found", player.playerId, matchId);
      }
      const std::size_t bots = static_cast<std::size_t>(push.matchinfo().players_size()) - group.size();
      Say("matchFound " + matchId + " " + ids + " +" + std::to_string(bots) + " computer seats, sent to " +
          std::to_string(sent) + ", server " + options_.matchHost + ":" + std::to_string(options_.matchPort));
      lock.lock();
    }
  }
}

velmora::RemoteReply GameBackend::GetMatchInfo(std::span<const std::uint8_t> payload) {
  protos::GetMatchInfoArgs args;
  if (!args.ParseFromArray(payload.data(), static_cast<int>(payload.size()))) {
    Logger::Error("[GameBackend] getMatchInfo with unreadable arguments; refused");
    return velmora::ReplyError("BAD_REQUEST", "unreadable arguments");
  }
  protos::GetMatchInfoResponse response;
  {
    std::lock_guard lock(mutex_);
    const auto it = matches_.find(args.matchid());
    if (it == matches_.end()) {
      Logger::Error("[GameBackend] getMatchInfo for unknown match {0}; refused", args.matchid());
      return velmora::ReplyError("NOT_FOUND", "no match " + args.matchid());
    }
    *response.mutable_matchinfo() = it->second.roster;
  }
  response.set_config(options_.document);
  Say("getMatchInfo " + args.matchid() + " " + std::to_string(response.matchinfo().players_size()) + " seats");
  return velmora::ReplyWith(ToBytes(response.SerializeAsString()));
}

velmora::RemoteReply GameBackend::EndMatch(std::span<const std::uint8_t> payload) {
  protos::EndMatchArgs args;
  if (!args.ParseFromArray(payload.data(), static_cast<int>(payload.size()))) {
    Logger::Error("[GameBackend] endMatch with unreadable arguments; refused");
    return velmora::ReplyError("BAD_REQUEST", "unreadable arguments");
  }
  std::lock_guard lock(mutex_);
  // The results name no match: it is the latest one whose humans they
  // are, a match still open before one already ended.
  Match* match = nullptr;
  std::string matchId;
  for (auto& [id, candidate] : matches_) {
    std::set<std::string> humans;
    for (const protos::MatchPlayer& seat : candidate.roster.players())
      if (!seat.id().empty()) humans.insert(seat.id());
    bool all = args.players_size() > 0;
    for (const protos::EndMatchPlayerInfo& result : args.players()) all = all && humans.count(result.id()) > 0;
    if (!all) continue;
    const bool better = !match || (match->ended && !candidate.ended) ||
                        (!match->ended == !candidate.ended && candidate.number > match->number);
    if (better) {
      match = &candidate;
      matchId = id;
    }
  }
  if (!match) {
    Logger::Error("[GameBackend] endMatch for players of no match formed here; refused");
    return velmora::ReplyError("NOT_FOUND", "no match of these players");
  }
  if (match->ended) {
    Logger::Error("[GameBackend] endMatch for {0} again; the results stay booked once", matchId);
    return velmora::ReplyWith(ToBytes(match->ended->SerializeAsString()));
  }

  protos::EndMatchResponse response;
  std::set<std::string> booked;
  auto& players = records_.Data().players;
  for (const protos::EndMatchPlayerInfo& result : args.players()) {
    protos::Lootbox* lootbox = response.add_lootboxes();
    const auto it = players.find(result.id());
    if (it == players.end() || !booked.insert(result.id()).second) {
      Logger::Error("[GameBackend] endMatch {0}: a second or unknown result for {1}; dropped", matchId, result.id());
      continue;
    }
    PlayerRecord& record = it->second;
    auto gain = [&](std::int32_t value, const char* what) -> std::int64_t {
      if (value >= 0) return value;
      Logger::Error("[GameBackend] endMatch {0}: a negative {1} gain for {2}; not booked", matchId, what, result.id());
      return 0;
    };
    const std::int64_t xp = gain(result.xpgain(), "xp");
    const std::int64_t soft = gain(result.softcurrencygain(), "soft currency");
    const std::int64_t hard = gain(result.hardcurrencygain(), "hard currency");
    // The rewards of every rank this match's xp reaches.
    std::int64_t rankHard = 0, rankSoft = 0;
    bool rankReached = false;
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
    record.xp += xp;
    record.soft += soft + rankSoft;
    record.hard += hard + rankHard;
    (result.haswon() ? record.wins : record.losses) += 1;
    for (const auto& [item, used] : result.usedconsumables()) {
      const auto owned = record.consumables.find(item);
      if (owned == record.consumables.end() || used <= 0) continue;
      owned->second = std::max(0, owned->second - used);
    }
    std::string line = "endMatch " + matchId + " " + record.id + (result.haswon() ? " won" : " lost") + " xp+" +
                       std::to_string(xp) + " soft+" + std::to_string(soft) + " hard+" + std::to_string(hard);
    if (rankHard || rankSoft)
      line += " rank reward hard+" + std::to_string(rankHard) + " soft+" + std::to_string(rankSoft);
    if (result.haswon() && static_cast<std::int32_t>(record.lootboxes.size()) < lootboxLimit_) {
      OwnedLootbox box{"lb-" + std::to_string(records_.Data().nextLootbox++), options_.lootboxQuality};
      record.lootboxes.push_back(box);
      lootbox->set_lootboxid(box.id);
      lootbox->set_quality(box.quality);
      line += " lootbox " + box.id + " " + box.quality;
    }
    Say(line + " -> xp=" + std::to_string(record.xp) + " soft=" + std::to_string(record.soft) +
        " hard=" + std::to_string(record.hard) + " energy=" + std::to_string(record.energy));
  }
  match->ended = response;
  // Booked in memory either way; a failed write is logged and the next one carries it.
  records_.Save();
  return velmora::ReplyWith(ToBytes(response.SerializeAsString()));
}

}  // namespace cv
