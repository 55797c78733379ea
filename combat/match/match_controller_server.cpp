/*
 * Runs the server's side of a match, from waiting for the start time to handing the results to the
 * backend. Update starts the match once, then checks the end rule each frame, while health and
 * ship callbacks turn destruction into scores and events for the devices. The status moves from
 * Preparing to Ongoing to Done, and most handlers do nothing unless it is Ongoing. One index names
 * a jet, its peer, its roster entry and its human slot, so these lists must keep the same order.
 * Each counted event raises a total that goes out with the end of the match, and the results then
 * go to the backend, whose lootboxes are passed on to the players.
 */
#include "combat/match/match_controller_server.h"

#include <map>
#include <numeric>
#include <string>

#include "shell/log/logger.h"
#include "combat/ai/jet_ai_system.h"
#include "combat/convoy/ship.h"
#include "combat/convoy/ship_sync.h"
#include "combat/health/consumable_system.h"
#include "combat/health/enhancement_component.h"
#include "combat/health/health_component.h"
#include "combat/health/jet_health_system.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_system.h"
#include "combat/jets/spawn_point_system.h"
#include "combat/match/match_seats.h"
#include "combat/match/score_component.h"
#include "combat/sync/jet_sync.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/guns.h"
#include "combat/weapons/missile_reload_component.h"
#include "instant_respawn.pb.h"
#include "match/flow/match_events.h"
#include "match/net/echo_system.h"
#include "match/net/input_flush_system.h"
#include "match/net/input_remote_system.h"
#include "match/net/match_routes.h"
#include "match/net/models.h"
#include "match/net/net_time.h"
#include "match/net/router.h"
#include "match/server/velmora_server.h"
#include "platform/scene/time.h"
#include "base.pb.h"

namespace cv {

namespace {

// An exception_ptr can only be read by rethrowing it. A null pointer, or something thrown that is
// not a std::exception, gives "unknown error".
std::string ErrorText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown error";
}

}  // namespace

// Null can come back even for an index in range, when the jet's object is gone, so callers check
// the result.
JetSystemsController* MatchControllerServer::GetJet(std::int32_t jetIndex) const {
  if (jetIndex < 0 || jetIndex >= static_cast<std::int32_t>(jets.size())) return nullptr;
  return jets[static_cast<std::size_t>(jetIndex)].Get();
}

// The seat is the peer's position in context.peers. A negative id marks a seat without a
// connection and is turned away first, as it could otherwise match such a seat.
std::optional<std::int32_t> MatchControllerServer::GetJetIndex(const Peer& peer) const {
  if (peer.Id() < 0) return std::nullopt;
  for (std::size_t i = 0; i < context.peers.size(); ++i)
    if (context.peers[i] == peer) return static_cast<std::int32_t>(i);
  return std::nullopt;
}

// Tells who held the seat when StartMatch ran. A later disconnect does not clear the flag, so a
// player who left is still reported by EndMatch. Before the start the list is empty and the answer
// is false.
bool MatchControllerServer::IsHumanSlot(std::int32_t jetIndex) const {
  return jetIndex >= 0 && jetIndex < static_cast<std::int32_t>(humanSlots_.size()) &&
         humanSlots_[static_cast<std::size_t>(jetIndex)];
}

// A source names a jet only when its index is one of the match's; a missile
// whose shooter is gone carries -1 and credits nobody.
JetSystemsController* MatchControllerServer::JetBySource(const DamageSource& source) const {
  return GetJet(source.jetIndex);
}

// Jets that are gone are left out, so a position in this list is not a jet index.
std::vector<JetSystemsController*> MatchControllerServer::LiveJets() const {
  std::vector<JetSystemsController*> out;
  out.reserve(jets.size());
  for (const Ref<JetSystemsController>& j : jets)
    if (JetSystemsController* jet = j.Get()) out.push_back(jet);
  return out;
}

// The router is remembered in router_ so that OnDisable unhooks from the same one. The handlers
// hold a bare this pointer and must be removed before the controller goes away.
void MatchControllerServer::OnEnable() {
  router_ = context.router;
  if (!router_) return;
  disconnectToken_ = router_->OnPeerDisconnected.Add([this](const Peer& peer) { HandlePeerDisconnected(peer); });
  router_->RegisterRoute(routes::InstantRespawn, [this](const Peer& peer, std::int32_t) { HandleInstantRespawn(peer); });
  // A cheat for test sessions only: a device could otherwise end any match.
  if (cheatsEnabled)
    router_->RegisterRoute<Models::Bool>(routes::EndMatch, [this](const Peer& peer, std::int32_t, Models::Bool attackers) {
      HandleEndMatchCheat(peer, attackers.value);
    });
}

void MatchControllerServer::OnDisable() {
  if (!router_) return;
  router_->OnPeerDisconnected.Remove(disconnectToken_);
  disconnectToken_ = 0;
  router_->UnregisterRoute(routes::InstantRespawn);
  // Removed whatever cheatsEnabled says now, so a flag changed since OnEnable leaves no handler
  // behind.
  router_->UnregisterRoute(routes::EndMatch);
  router_ = nullptr;
}

// Dropping the subscriptions stops health and ship callbacks. Clearing the pointer behind self_
// tells an instant respawn answer still under way that the controller is gone.
void MatchControllerServer::OnDestroy() {
  subscriptions_.Clear();
  status_ = MatchStatus::Done;
  *self_ = nullptr;
}

void MatchControllerServer::Update() {
  if (status_ == MatchStatus::Preparing) {
    // A start time already past starts at once.
    if (NetTime::UnixTime() >= context.matchStartTimestamp) {
      // An exception halfway through leaves the status at Preparing. Without the change to Done,
      // each later frame would run the setup again over jets already subscribed.
      try {
        StartMatch();
      } catch (const std::exception& e) {
        Logger::Error(e, "[MatchControllerServer] The match could not start");
        status_ = MatchStatus::Done;
      }
    }
    // The frame that starts the match ends here too, so the clock and the end rule first run in
    // the next Update.
    return;
  }
  // The clock runs from the start for as long as the scene lives.
  if (clockRunning_) clock->Update(Time::deltaTime());
  if (status_ != MatchStatus::Ongoing) return;
  float eta = 0.0f;
  const std::vector<Ship*> liveShips = LiveShips(ships);
  const std::vector<JetSystemsController*> liveJets = LiveJets();
  const Team winner = Match::GetWinnerTeam(liveShips, liveJets, eta);
  if (winner != Team::None) EndMatch(winner);
}

void MatchControllerServer::StartMatch() {
  // A second call does nothing, which keeps jets and ships from being subscribed twice.
  if (status_ != MatchStatus::Preparing) return;
  const auto& roster = context.matchInfo.players();
  // Filled before the jets are initialized, because InitializeJet asks IsHumanSlot. With four jets
  // and two peers whose ids are 5 and -1, only slot 0 is human.
  humanSlots_.assign(jets.size(), false);
  for (std::size_t i = 0; i < jets.size(); ++i)
    humanSlots_[i] = i < context.peers.size() && context.peers[i].Id() >= 0;

  for (std::size_t i = 0; i < jets.size(); ++i) {
    JetSystemsController* jet = jets[i].Get();
    if (!jet) continue;
    // Such a jet is skipped whole: it gets no health subscriptions, no seat setup and no spawn
    // position.
    if (static_cast<int>(i) >= roster.size()) {
      Logger::Error("[MatchControllerServer] The roster has no entry for jet {0}", static_cast<int>(i));
      continue;
    }
    InitializeJet(jet, roster[static_cast<int>(i)], static_cast<std::int32_t>(i));
  }

  // Ship parts are as tough as the defending players' jets on average; a
  // match without defending players takes the first attacker's, and one
  // without any player the jets' configured health.
  float partHealth = 0.0f;
  // The attribute lists are filled by InitializeJet for human slots only, so this must follow the
  // jet loop. Two defending players with durability 100 and 140 give each part 120; computer
  // pilots do not count.
  if (!defendersAttributes_.empty()) {
    float sum = 0.0f;
    for (const AircraftAttributes& a : defendersAttributes_) sum += a.Durability;
    partHealth = sum / static_cast<float>(defendersAttributes_.size());
  } else if (!attackersAttributes_.empty()) {
    partHealth = attackersAttributes_.front().Durability;
  } else if (jetHealthData) {
    partHealth = jetHealthData->RemoteConfig().Health;
  }

  for (Ship* ship : LiveShips(ships)) {
    ship->Initialize(partHealth);
    if (auto* sync = ship->GetComponent<ShipSyncSystem>()) {
      sync->Initialize(context.router);
      sync->SetEnabled(true);
    }
    if (auto* echo = ship->GetComponent<EchoSystem>()) echo->SetEnabled(true);
  }
  // The callbacks capture this and live in subscriptions_, which OnDestroy clears.
  StartShips(
      ships, subscriptions_, [this](const DamageSource& src) { HandleShipPartDestroyed(src); },
      [this](const DamageSource& src) { HandleShipDestroyed(src); });

  if (FollowPath* path = spawnPointPath.Get()) path->SetEnabled(true);
  clockRunning_ = clock != nullptr;
  // Set last: until now the destruction handlers return early, so damage during setup scores
  // nothing and sends no event.
  status_ = MatchStatus::Ongoing;
}

// Prepares one seat. The jet's data must exist before its attributes are read, and the sync and
// input components get their router before they are enabled.
void MatchControllerServer::InitializeJet(JetSystemsController* jet, const protos::MatchPlayer& playerInfo,
                                          std::int32_t jetIndex) {
  GameObject* object = jet->gameObject();
  // The scene may already have made the jet from its roster entry.
  if (gameplayJetDataFactory && !jet->GetGameplayJetData()) {
    Upgrades upgrades;
    for (const auto& [part, level] : playerInfo.upgrades()) upgrades[part] = level;
    const std::vector<std::string> decals(playerInfo.decalids().begin(), playerInfo.decalids().end());
    jet->Setup(gameplayJetDataFactory->CreateGameplayJetData(playerInfo.aircraftid(), upgrades, decals,
                                                             playerInfo.paintjobid()));
  }
  const Team team = playerInfo.attacker() ? Team::Attacker : Team::Defender;
  // A score component already on the jet is kept, so there is one place to count.
  if (!object->GetComponent<ScoreComponent>()) object->AddComponent<ScoreComponent>();
  InitializeSeat(*jet, playerInfo, jetHealthData);
  const std::shared_ptr<GameplayJetData>& data = jet->GetGameplayJetData();
  if (HealthComponent* health = jet->GetHealthComponent()) {
    subscriptions_.On(health, &HealthComponent::OnDestroyed,
                      [this, jetIndex](const DamageSource& src) { HandleJetDestroyed(src, jetIndex); });
    // The revival may come long after this call, so the callback holds a Ref and checks it instead
    // of keeping a raw pointer.
    Ref<JetSystemsController> ref = jet;
    subscriptions_.On(health, &HealthComponent::OnReviveAllowed, [this, ref, jetIndex] {
      if (JetSystemsController* alive = ref.Get()) RespawnJet(alive, jetIndex);
    });
  }

  EnableOn<EchoSystem>(jet, true);
  EnableOn<JetHealthSystem>(jet, true);
  if (auto* sync = jet->GetComponent<JetSyncSystem>()) {
    sync->Initialize(context.router);
    sync->SetEnabled(true);
  }

  // A human seat takes input from its own peer and has the computer pilot off; any other seat has
  // the reverse. HandlePeerDisconnected later makes the same switch from human to computer.
  if (IsHumanSlot(jetIndex)) {
    if (auto* gun = jet->GetComponent<MachineGunComponent>()) gun->echo = true;
    if (auto* remote = jet->GetComponent<InputRemoteSystem>()) {
      remote->Initialize(context.router, context.peers[static_cast<std::size_t>(jetIndex)].Id());
      remote->SetEnabled(true);
    }
    SetComputerControlled(jet, false);
    if (data) (team == Team::Attacker ? attackersAttributes_ : defendersAttributes_).push_back(data->totalAttributes);
  } else {
    EnableOn<InputRemoteSystem>(jet, false);
    SetComputerControlled(jet, true);
  }

  InitializeConsumables(*jet, playerInfo, playerFlareData);
  PositionJet(jet, jetIndex);
}

void MatchControllerServer::PositionJet(JetSystemsController* jet, std::int32_t jetIndex) {
  cv::PositionJet(*jet, jetIndex, spawnPointSystem);
}

// These three components are switched together, so that a jet is flown either wholly by the
// computer or not at all.
void MatchControllerServer::SetComputerControlled(JetSystemsController* jet, bool computer) {
  EnableOn<JetAISystem>(jet, computer);
  EnableOn<AutoShootSystem>(jet, computer);
  EnableOn<InputFlushSystem>(jet, computer);
}

// Takes the jet out of syncing, marks it dead, credits the kill and then tells the devices. The
// killer and the assistant may both be null, for example when the source carries -1.
void MatchControllerServer::HandleJetDestroyed(const DamageSource& source, std::int32_t jetIndex) {
  JetSystemsController* victim = GetJet(jetIndex);
  // After the end nothing counts: the devices have the final scoreboard.
  if (!victim || status_ != MatchStatus::Ongoing) return;
  EnableOn<JetSyncSystem>(victim, false);
  if (auto* health = victim->GetComponent<JetHealthSystem>()) health->Kill();
  JetSystemsController* assistant = nullptr;
  if (HealthComponent* h = victim->GetHealthComponent())
    if (auto k = h->GetAssistantJetIndex()) assistant = GetJet(*k);
  Match::IncrementScoreKill(JetBySource(source), assistant, victim, killCount_);
  // The remainder keeps the index inside the table whatever the damage type: with a table of 3, a
  // value of 4 would count in entry 1.
  const std::size_t cause = static_cast<std::size_t>(source.damageType) % deathsByType_.size();
  ++deathsByType_[cause];
  // Row 1 holds deaths in human seats and row 0 those in computer seats. A seat whose player has
  // left still counts in row 1.
  ++deathsBySeat_[IsHumanSlot(jetIndex) ? 1 : 0][cause];
  SendMatchEvent(routes::JetDestroyed, JetDestroyedArgs{source, jetIndex});
}

// Undoes what HandleJetDestroyed did. The jet is placed before syncing resumes, so that sync does
// not start from where it was destroyed. A revival after the end of the match is ignored.
void MatchControllerServer::RespawnJet(JetSystemsController* jet, std::int32_t jetIndex) {
  if (status_ != MatchStatus::Ongoing) return;
  PositionJet(jet, jetIndex);
  EnableOn<JetSyncSystem>(jet, true);
  if (auto* health = jet->GetComponent<JetHealthSystem>()) health->Revive();
  SendMatchEvent(routes::RespawnJet, Models::Int(jetIndex));
}

void MatchControllerServer::HandleShipPartDestroyed(const DamageSource& source) {
  if (status_ != MatchStatus::Ongoing) return;
  Match::IncrementScoreTargets(JetBySource(source));
  // Sent and counted even when no jet can be credited, since the part is gone on the devices
  // either way.
  SendMatchEvent(routes::ShipPartDestroyed, DamageSource(source));
}

void MatchControllerServer::HandleShipDestroyed(const DamageSource& source) {
  if (status_ != MatchStatus::Ongoing) return;
  Match::IncrementScoreObjectives(JetBySource(source));
  SendMatchEvent(routes::ShipDestroyed, DamageSource(source));
}

// The computer takes over the jet where it is; score and health are left as they were. A peer that
// holds no seat is ignored.
void MatchControllerServer::HandlePeerDisconnected(const Peer& peer) {
  const std::optional<std::int32_t> index = GetJetIndex(peer);
  if (!index) return;
  if (JetSystemsController* jet = GetJet(*index)) {
    if (auto* gun = jet->GetComponent<MachineGunComponent>()) gun->echo = false;
    EnableOn<InputRemoteSystem>(jet, false);
    SetComputerControlled(jet, true);
  }
  // Goes straight to the router and not through SendMatchEvent, so it is not part of the event
  // count the devices wait for.
  if (context.router) context.router->SendEvent(routes::PlayerDisconnected, Models::Int(*index));
}

// Asks the backend for permission and revives only on a good answer. The request is dropped unless
// the peer's jet is waiting to revive and a backend is present.
void MatchControllerServer::HandleInstantRespawn(const Peer& peer) {
  const std::optional<std::int32_t> index = GetJetIndex(peer);
  if (!index) return;
  JetSystemsController* jet = GetJet(*index);
  HealthComponent* health = jet ? jet->GetHealthComponent() : nullptr;
  if (!health || !health->reviving || !context.velmoraServer) return;
  const auto& roster = context.matchInfo.players();
  const std::string playerId = *index < roster.size() ? roster[*index].id() : std::string();
  protos::InstantRespawnArgs args;
  args.set_playerid(playerId);
  Task<protos::Response> call;
  try {
    call = context.velmoraServer->Rpc<protos::Response>("matchRemote", "instantRespawn", args);
  } catch (...) {
    // A call that throws at once becomes a failed task, so both kinds of failure reach the same
    // handler below.
    call = Task<protos::Response>::FromException(std::current_exception());
  }
  // The answer can arrive after the controller is destroyed. Then either the lock fails or the
  // pointer behind it is null, and the continuation stops before touching anything.
  std::weak_ptr<MatchControllerServer*> self = self_;
  Ref<HealthComponent> healthRef = health;
  call.ContinueWith([self, healthRef, playerId](const Task<protos::Response>& answer) {
    auto alive = self.lock();
    if (!alive || !*alive) return;
    if (answer.IsFaulted()) {
      Logger::Error("[MatchControllerServer] Could not perform instant respawn for player {0}: {1}", playerId,
                    ErrorText(answer.Exception()));
      return;
    }
    // The OnReviveAllowed subscription made in InitializeJet leads from here to RespawnJet, which
    // does nothing if the match has ended meanwhile.
    if (HealthComponent* h = healthRef.Get()) h->AllowRevive();
  });
}

// The sender stays connected. The disconnected players keep their human slots, so EndMatch still
// reports a result for each of them.
void MatchControllerServer::HandleEndMatchCheat(const Peer& peer, bool attackersWin) {
  for (const Peer& other : context.peers)
    if (other.Id() >= 0 && !(other == peer)) other.Disconnect();
  EndMatch(attackersWin ? Team::Attacker : Team::Defender);
}

// The status changes first, so a second call returns at once and the results are reported one
// time. The devices are told before the backend is asked, so they do not wait for its answer.
void MatchControllerServer::EndMatch(Team winningTeam) {
  if (status_ == MatchStatus::Done) return;
  status_ = MatchStatus::Done;
  winner_ = winningTeam;
  SendMatchEnded(winningTeam);

  const ConvoyRemains remains = CountConvoyRemains(ships);

  protos::EndMatchArgs args;
  std::vector<Peer> recipients;
  const auto& roster = context.matchInfo.players();
  // Players and recipients grow in step, because the backend's lootboxes are matched to them by
  // position. With seats human, computer and an absent player, both lists hold two entries, for
  // seats 0 and 2.
  for (std::size_t i = 0; i < humanSlots_.size(); ++i) {
    const protos::MatchPlayer* entry = static_cast<int>(i) < roster.size() ? &roster[static_cast<int>(i)] : nullptr;
    if (!humanSlots_[i]) {
      // A player of the roster who never came: reported with nothing earned, for the backend books a match only
      // for every seat of its roster at once.
      if (!entry || !IsHumanPlayerId(entry->id())) continue;
      protos::EndMatchPlayerInfo absent;
      absent.set_id(entry->id());
      *args.add_players() = std::move(absent);
      // An empty Peer stands in when the seat has none; leaving it out would shift later lootboxes
      // to the wrong players.
      recipients.push_back(i < context.peers.size() ? context.peers[i] : Peer());
      continue;
    }
    protos::EndMatchPlayerInfo info = BuildSeatResult(winningTeam, jets[i].Get(), remains, scores);
    if (entry) info.set_id(entry->id());
    const Aircraft* aircraft = entry && aircraftData ? aircraftData->GetAircraftById(entry->aircraftid()) : nullptr;
    // Tier 0 is reported when the roster entry, the aircraft table or the aircraft itself is not
    // found.
    info.mutable_parameters()->set_aircraftusedtier(aircraft ? aircraft->Tier : 0);
    *args.add_players() = std::move(info);
    recipients.push_back(context.peers[i]);
  }
  endMatchTask_ = ReportEndMatch(std::move(args), std::move(recipients));
}

// Events a device must have applied before the end go through here. The count rises even without a
// router.
template <typename T>
void MatchControllerServer::SendMatchEvent(std::string_view route, T payload) {
  ++eventCount_;
  if (context.router) context.router->SendEvent(route, std::move(payload));
}

// After every match event, so that a device can tell when it has them all.
void MatchControllerServer::SendMatchEnded(Team winningTeam) {
  MatchEndedArgs args;
  args.winner = static_cast<std::int32_t>(winningTeam);
  // Two destroyed jets and one respawn give 3. This message is not counted itself, as it bypasses
  // SendMatchEvent.
  args.eventCount = eventCount_;
  // A jet that is gone still gets a seat of zero counters, so seat indices stay equal to jet
  // indices and the seat count equals the number of jets.
  for (const Ref<JetSystemsController>& jet : jets) {
    const ScoreComponent* score = Match::ScoreOf(jet.Get());
    args.seats.push_back({score ? score->Counters() : ScoreCounters{}});
  }
  if (context.router) context.router->SendEvent(routes::MatchEnded, std::move(args));
}

namespace {

// The results as an operator reads them: every field of every player.
std::string DescribeEndMatch(const protos::EndMatchArgs& args) {
  std::string out;
  for (const protos::EndMatchPlayerInfo& p : args.players()) {
    if (!out.empty()) out += "; ";
    out += "player " + QuotedForLog(p.id()) + (p.haswon() ? " won" : " lost") + " xpGain=" +
           std::to_string(p.xpgain()) + " hardCurrencyGain=" + std::to_string(p.hardcurrencygain()) +
           " softCurrencyGain=" + std::to_string(p.softcurrencygain()) +
           " aircraftUsedTier=" + std::to_string(p.parameters().aircraftusedtier()) + " usedConsumables={";
    bool first = true;
    // Copied into a std::map to list the items by name, as a protobuf map has no fixed iteration
    // order.
    for (const auto& [item, used] : std::map<std::string, std::int32_t>(p.usedconsumables().begin(),
                                                                         p.usedconsumables().end())) {
      out += (first ? "" : ", ") + QuotedForLog(item) + ": " + std::to_string(used);
      first = false;
    }
    out += "}";
  }
  return out;
}

}  // namespace

// Arguments are taken by value because the coroutine continues after EndMatch has returned. After
// the await it uses only its own locals and parameters, not the controller's members.
Task<void> MatchControllerServer::ReportEndMatch(protos::EndMatchArgs args, std::vector<Peer> peers) {
  IVelmoraServer* backend = context.velmoraServer;
  std::string failure;
  try {
    if (!backend) throw velmora::ClusterError("No metagame servers available");
    const protos::EndMatchResponse response =
        co_await backend->Rpc<protos::EndMatchResponse>("matchRemote", "endMatch", args);
    // The answer's lootboxes are parallel to the reported players.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(response.lootboxes_size()), peers.size());
    // The shorter list sets the limit: three reported players and two lootboxes serve the first
    // two players.
    for (std::size_t i = 0; i < count; ++i) {
      const protos::Lootbox& lootbox = response.lootboxes(static_cast<int>(i));
      // An empty id means this player gets no lootbox; the index still advances, so the others
      // keep theirs.
      if (lootbox.lootboxid().empty()) continue;
      peers[i].SendEvent(routes::GiveLootbox, GiveLootboxArgs{lootbox.lootboxid(), lootbox.quality()});
    }
    co_return;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Only a call nobody answered is offered again. A refusal, or having no backend at all, is
  // logged with the full results and not retried.
  if (backend && VelmoraServer::Unanswered(failure)) {
    // Nobody answered: the results are offered again with back-off, and logged whole if nobody ever takes them.
    Logger::Error("[MatchControllerServer] Could not notify match end: {0}; retrying", failure);
    backend->Deliver("matchRemote", "endMatch", args.SerializeAsString(), DescribeEndMatch(args));
  } else {
    Logger::Error("[MatchControllerServer] Could not notify match end: {0}; the results: {1}", failure,
                  DescribeEndMatch(args));
  }
}

}  // namespace cv
