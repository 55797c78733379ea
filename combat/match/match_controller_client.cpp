#include "combat/visuals/aircraft_albedo_baker.h"
#include "combat/visuals/aircraft_customization.h"
#include "platform/render/renderer.h"
#include "combat/match/match_controller_client.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <random>

#include "app/log/logger.h"
#include "app/log/match_analytics.h"
#include "app/text/localization.h"
#include "combat/ai/jet_ai_system.h"
#include "combat/convoy/follow_path.h"
#include "combat/convoy/ship.h"
#include "combat/convoy/ship_sync.h"
#include "combat/health/consumable_system.h"
#include "combat/health/enhancement_component.h"
#include "combat/health/health_component.h"
#include "combat/health/jet_health_system.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_system.h"
#include "combat/jets/spawn_point_system.h"
#include "combat/jets/targeting.h"
#include "combat/match/match_seats.h"
#include "combat/match/score_component.h"
#include "combat/match/score_line.h"
#include "combat/sync/jet_rollback.h"
#include "combat/sync/jet_sync.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/guns.h"
#include "combat/weapons/missile_reload_component.h"
#include "match/flow/match_events.h"
#include "match/net/input_flush_system.h"
#include "match/net/input_sync_system.h"
#include "match/net/match_routes.h"
#include "match/net/models.h"
#include "match/net/net_time.h"
#include "platform/physics/physics.h"
#include "platform/scene/time.h"

namespace cv {

namespace {

constexpr const char* kRoutes[] = {routes::ShipDestroyed,      routes::ShipPartDestroyed, routes::GiveLootbox,
                                   routes::PlayerDisconnected, routes::RespawnJet,        routes::JetDestroyed,
                                   routes::MatchEnded};

std::string NewGuid() {
  static std::mt19937_64 random{std::random_device{}()};
  const std::uint64_t a = random(), b = random();
  char text[37];
  std::snprintf(text, sizeof text, "%08" PRIx32 "-%04" PRIx32 "-4%03" PRIx32 "-%04" PRIx32 "-%012llx",
                static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>((a >> 16) & 0xffff),
                static_cast<std::uint32_t>(a & 0x0fff), static_cast<std::uint32_t>(((b >> 48) & 0x3fff) | 0x8000),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return text;
}

std::string FormatClanTag(const std::string& tag) { return tag.empty() ? std::string() : "[" + tag + "]"; }

}  // namespace

std::int32_t MatchControllerClient::FindPlayerIndex(const protos::MatchInfo& roster, const std::string& playerId) {
  for (int i = 0; i < roster.players_size(); ++i)
    if (roster.players(i).id() == playerId) return i;
  return 0;
}

Team MatchControllerClient::OwnTeam() const {
  JetSystemsController* jet = playerJet.Get();
  TeamComponent* team = jet ? jet->GetComponent<TeamComponent>() : nullptr;
  return team ? team->team : Team::None;
}

JetSystemsController* MatchControllerClient::GetJet(std::int32_t jetIndex) const {
  if (jetIndex == playerJetIndex) return playerJet.Get();
  if (jetIndex < 0 || jetIndex >= static_cast<std::int32_t>(remoteJets.size())) return nullptr;
  return remoteJets[static_cast<std::size_t>(jetIndex)].Get();
}

void MatchControllerClient::OnEnable() {
  if (router && !routesRegistered_) {
    router->RegisterRoute<JetDestroyedArgs>(routes::JetDestroyed, [this](const Peer&, std::int32_t tick, JetDestroyedArgs a) {
      HandleJetDestroyed(tick, a);
    });
    router->RegisterRoute<DamageSource>(routes::ShipPartDestroyed, [this](const Peer&, std::int32_t tick, DamageSource s) {
      HandleShipPartDestroyed(tick, s);
    });
    router->RegisterRoute<DamageSource>(routes::ShipDestroyed, [this](const Peer&, std::int32_t tick, DamageSource s) {
      HandleShipDestroyed(tick, s);
    });
    router->RegisterRoute<Models::Int>(routes::RespawnJet, [this](const Peer&, std::int32_t tick, Models::Int index) {
      HandleRespawnJet(tick, index.value);
    });
    router->RegisterRoute<Models::Int>(routes::PlayerDisconnected, [this](const Peer&, std::int32_t, Models::Int index) {
      HandlePlayerDisconnected(index.value);
    });
    router->RegisterRoute<MatchEndedArgs>(routes::MatchEnded, [this](const Peer&, std::int32_t tick, MatchEndedArgs args) {
      HandleMatchEnded(tick, std::move(args));
    });
    // A lootbox may come after the end: it is passed on all the same.
    router->RegisterRoute<GiveLootboxArgs>(routes::GiveLootbox, [this](const Peer&, std::int32_t, GiveLootboxArgs box) {
      OnLootboxReceived.Raise(box.id, box.quality);
    });
    routesRegistered_ = true;
  }
  if (matchClient && !disconnectedToken_)
    disconnectedToken_ = matchClient->OnDisconnected.Add([this] { HandleMatchClientDisconnected(); });
}

void MatchControllerClient::OnDisable() {
  if (router && routesRegistered_)
    for (const char* route : kRoutes) router->UnregisterRoute(route);
  routesRegistered_ = false;
  if (matchClient && disconnectedToken_) matchClient->OnDisconnected.Remove(disconnectedToken_);
  disconnectedToken_ = 0;
}

void MatchControllerClient::OnDestroy() {
  status_ = MatchStatus::Done;
  physicsStep_.Reset();
  subscriptions_.Clear();
  // A handshake still waiting ends here rather than on a destroyed controller.
  connectStep_.TrySetCanceled();
  samplesStep_.TrySetCanceled();
  startStep_.TrySetCanceled();
}

// ---- start-up ----

void MatchControllerClient::Initialize(IMatchClientViews* views, Player player) {
  if (initialized_) return;
  initialized_ = true;
  views_ = views ? views : &noViews_;
  player_ = std::move(player);
  analyticsInteractionId_ = NewGuid();
  status_ = MatchStatus::Preparing;
  if (!matchData) {
    Logger::Error("[MatchControllerClient] No match data");
    return;
  }
  try {
    auto& roster = *matchData->matchInfo.mutable_players();
    playerJetIndex = FindPlayerIndex(matchData->matchInfo, player_.playerId);
    if (Online())
      for (auto& entry : roster) entry.set_clantag(FormatClanTag(entry.clantag()));

    JetSystemsController* own = playerJet.Get();
    if (own && playerJetIndex < roster.size()) {
      InitializeJet(own, roster[playerJetIndex], playerJetIndex, true);
      views_->SetHudAndSubviewsActive(false);
      views_->SetCountdownTeam(OwnTeam());
      const auto* name = own->GetComponent<NameComponent>();
      views_->AddCountdownPlayer(name->playerName, name->clanTag, name->flag, OwnTeam());
    }
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(remoteJets.size()); ++i) {
      if (i == playerJetIndex) continue;
      JetSystemsController* jet = remoteJets[static_cast<std::size_t>(i)].Get();
      if (!jet || i >= roster.size()) continue;
      jet->gameObject()->SetActive(true);
      InitializeJet(jet, roster[i], i, false);
      const auto* name = jet->GetComponent<NameComponent>();
      const auto* team = jet->GetComponent<TeamComponent>();
      views_->AddCountdownPlayer(name->playerName, name->clanTag, name->flag, team->team);
    }
    activeJets.assign(remoteJets.size(), nullptr);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(activeJets.size()); ++i)
      activeJets[static_cast<std::size_t>(i)] = GetJet(i);

    if (!Online()) {
      startTime_ = NetTime::UnixTime() + matchOfflineStartDelay;
      waitingForStart_ = true;
      views_->CountDown(startTime_);
      if (own) {
        Ref<JetSystemsController> ref = own;
        const std::int32_t index = playerJetIndex;
        subscriptions_.On(own->GetHealthComponent(), &HealthComponent::OnReviveAllowed,
                          [this, ref, index] { RespawnJet(ref.Get(), index); });
      }
      return;
    }
    handshake_ = Handshake();
  } catch (const std::exception& e) {
    Logger::Error(e, "[MatchControllerClient] The match start-up failed");
  }
}

void MatchControllerClient::InitializeJet(JetSystemsController* jet, const protos::MatchPlayer& entry,
                                          std::int32_t jetIndex, bool own) {
  if (auto* id = jet->GetComponent<IdComponent>()) id->jetIndex = jetIndex;
  if (auto* name = jet->GetComponent<NameComponent>()) {
    name->playerName = entry.name();
    name->clanTag = entry.clantag();
    name->flag = entry.countrycode();
  }
  if (auto* targetable = jet->GetComponent<TargetableComponent>()) {
    targetable->id = jetIndex;
    targetable->SetEnabled(true);
  }
  InitializeSeat(*jet, entry, jetHealthData);
  Ref<JetSystemsController> ref = jet;
  HealthComponent* health = jet->GetHealthComponent();
  subscriptions_.On(health, &HealthComponent::OnDestroyed, [this, ref, jetIndex](const DamageSource& source) {
    DisableJet(ref.Get(), jetIndex);
    if (!Online()) ComputeJetDestroyed(source, jetIndex);
  });
  if (!own && !Online())
    subscriptions_.On(health, &HealthComponent::OnReviveAllowed, [this, ref, jetIndex] { RespawnJet(ref.Get(), jetIndex); });
  // Nothing of the jet runs before the start but what replays the server.
  EnableOn<InputFlushSystem>(jet, false);
  EnableOn<AutoShootSystem>(jet, false);
  EnableOn<InputSyncSystem>(jet, false);
  EnableOn<JetAISystem>(jet, false);
  EnableOn<JetRollbackSystem>(jet, false);
  if (!own) {
    EnableOn<JetHealthSystem>(jet, true);
    if (Online()) {
      if (auto* remote = jet->GetComponent<JetRemoteSystem>()) {
        remote->router = router;
        remote->id = jetIndex;
        remote->SetEnabled(true);
      }
    } else {
      EnableOn<JetAISystem>(jet, true);
      EnableOn<AutoShootSystem>(jet, true);
      EnableOn<InputFlushSystem>(jet, true);
    }
  }
  InitializeConsumables(*jet, entry, playerFlareData);
  InitializeCustomizations(jet, entry);
  PositionJet(jet, jetIndex);
}

// The roster's paint job and decals baked into the model's own albedo; a
// model that cannot be customised keeps its look.
void MatchControllerClient::InitializeCustomizations(JetSystemsController* jet, const protos::MatchPlayer& entry) {
  auto customizations = jet->gameObject()->GetComponentsInChildren<AircraftCustomization>(true);
  if (customizations.empty()) return;
  AircraftCustomization* custom = customizations.front();
  custom->SetupCustomization();
  if (!custom->BakedAlbedo) return;
  std::vector<std::shared_ptr<Texture>> listed;
  if (customizationTextures)
    for (const std::string& id : entry.decalids())
      if (auto texture = customizationTextures->Decal(id)) listed.push_back(std::move(texture));
  std::vector<std::shared_ptr<Texture>> decals(4);
  for (std::size_t i = 0; i < 4; ++i) decals[i] = i < listed.size() ? listed[i] : custom->DefaultDecals()[i];
  AircraftAlbedoBaker::Params bake;
  bake.Target = custom->BakedAlbedo;
  bake.Albedo = custom->OriginalAlbedo();
  bake.PaintJob = customizationTextures ? customizationTextures->PaintJob(entry.paintjobid()) : nullptr;
  bake.PaintJobScale = AircraftAlbedoBaker::DefaultPaintJobScale;
  bake.UvMap = custom->UvMap();
  bake.Decals = std::move(decals);
  AircraftAlbedoBaker::BakeAlbedo(bake);
}

void MatchControllerClient::PositionJet(JetSystemsController* jet, std::int32_t jetIndex) {
  if (!jet) return;
  cv::PositionJet(*jet, jetIndex, spawnPointSystem);
  // A jet put at its spawn point leaves no trail across the sky from where it was.
  for (TrailRenderer* trail : jet->gameObject()->GetComponentsInChildren<TrailRenderer>(true)) trail->Clear();
}

// Connect, four ping samples, "ready", the start time: one step after the
// other, each waiting on the network. Leaving the scene cancels the step
// in progress (OnDestroy).
Task<void> MatchControllerClient::Handshake() {
  if (!matchClient) {
    Logger::Error("[MatchControllerClient] No match client");
    co_return;
  }
  try {
    matchClient->Connect(matchData->host, matchData->port,
                         [step = connectStep_](const ConnectResult& result) mutable { step.TrySetResult(result); });
    const ConnectResult result = co_await connectStep_.GetTask();
    if (!result.Succeeded()) {
      Logger::Error("[MatchControllerClient] Could not connect to server: {0}", result.error);
      MatchAnalytics::MatchConnectError(analyticsInteractionId_, matchData->host, matchData->port);
      OnDisconnected.Raise();
      co_return;
    }
    if (!pingController) co_return;
    pingController->OnEnable();
    pingController->RequireSamples(4, [step = samplesStep_]() mutable { step.TrySetResult(); });
    co_await samplesStep_.GetTask();

    const std::int64_t skew = NetTime::skew;
    matchClient->Ready(player_.playerId, matchData->matchId,
                       [step = startStep_](std::int64_t start) mutable { step.TrySetResult(start); });
    const std::int64_t start = co_await startStep_.GetTask();
    if (waitingForStart_ || status_ != MatchStatus::Preparing) co_return;
    if (JetSystemsController* own = playerJet.Get())
      if (auto* rollback = own->GetComponent<JetRollbackSystem>()) {
        rollback->router = router;
        rollback->Initialize(playerJetIndex);
        rollback->SetEnabled(true);
      }
    startTime_ = start - skew;
    waitingForStart_ = true;
    views_->CountDown(startTime_);
  } catch (const TaskCanceledError&) {
    // The scene was left while waiting.
  }
}

void MatchControllerClient::BeginMatch() {
  waitingForStart_ = false;
  views_->HideCountdown();
  JetSystemsController* own = playerJet.Get();
  if (own) {
    EnableOn<AutoShootSystem>(own, true);
    EnableOn<InputFlushSystem>(own, true);
    if (Online())
      if (auto* sync = own->GetComponent<InputSyncSystem>()) {
        sync->router = router;
        sync->Initialize(playerJetIndex);
        sync->SetEnabled(true);
      }
    EnableOn<JetHealthSystem>(own, true);
    // A device with nobody at the controls lets the computer pilot fly.
    if (auto* pilot = own->GetComponent<JetAISystem>(); pilot && computerPilotsOwnJet) pilot->SetEnabled(true);
    auto* enhancements = own->GetComponent<EnhancementComponent>();
    views_->SetEnhancementsVisible(enhancements && enhancements->TotalEnhancementsAmount() >= 1);
    if (auto* flares = own->GetComponent<FlareComponent>()) views_->SetFlareAmount(flares->amount);
  }
  views_->SetHudAndSubviewsActive(true);
  views_->SetObjectiveText(LocalizationService::Localize(OwnTeam() == Team::Attacker ? "objectiveAttack" : "objectiveDefend"));

  // Offline the device scores the convoy itself; online the server's events do.
  if (Online()) StartShips(ships, subscriptions_, nullptr, nullptr);
  else
    StartShips(
        ships, subscriptions_, [this](const DamageSource& s) { ComputeShipPartDestroyed(s); },
        [this](const DamageSource& s) { ComputeShipDestroyed(s); });
  for (Ship* ship : LiveShips(ships))
    if (auto* remote = ship->GetComponent<ShipRemoteSystem>()) {
      remote->router = router;
      remote->SetEnabled(true);
    }
  views_->SetupConvoy(LiveShips(ships), shipData ? shipData->StartingEta() : 0.0f, matchData ? matchData->teamSize : 0, OwnTeam());
  if (Component* path = spawnPointPath.Get()) path->SetEnabled(true);
  clockRunning_ = clock != nullptr;
  // Colliders follow the jets once per tick, after everything moved.
  if (clock)
    physicsStep_ = EventSubscription<std::int32_t>(clock->OnTick, [](std::int32_t) {
      if (Physics* physics = Physics::Current()) physics->Simulate();
    });
  status_ = MatchStatus::Ongoing;
  OnMatchStarted.Raise();
  MatchAnalytics::MatchStarted(analyticsInteractionId_, Online(), player_.region, TeamName(OwnTeam()), player_.countryCode);
}

// ---- per frame ----

void MatchControllerClient::Update() {
  const float dt = Time::deltaTime();
  if (waitingForStart_ && NetTime::UnixTime() >= startTime_) BeginMatch();
  if (clockRunning_ && clock) clock->Update(dt);
  if (status_ != MatchStatus::Ongoing) return;
  events.RunDue(NetTime::tick);
  if (status_ != MatchStatus::Ongoing) return;
  std::vector<Ship*> liveShips = LiveShips(ships);
  float eta = std::numeric_limits<float>::infinity();
  const Team localWinner = Match::GetWinnerTeam(liveShips, activeJets, eta);
  timeLeft_ = eta;
  // Online the server ends the match: the end rule over what this device
  // shows (16 ticks late, events still under way) could end it early, late
  // or with another scoreboard.
  if (Online()) {
    if (serverEnd_ && ServerEndDue()) {
      EndWithServersScoreboard();
      return;
    }
    // Without the server's end (it crashed, or its message was dropped) the
    // device's own verdict ends the match once it has stood a while.
    if (localWinner == Team::None) {
      localWinnerSince_.reset();
    } else if (!serverEnd_) {
      if (!localWinnerSince_) localWinnerSince_ = NetTime::tick;
      if (NetTime::tick - *localWinnerSince_ >= MissingEventsGrace) {
        Logger::Error("[MatchControllerClient] The server's end never came: the match ends by this device's end rule");
        EndMatch(localWinner);
        return;
      }
    }
  } else if (localWinner != Team::None) {
    EndMatch(localWinner);
    return;
  }
  views_->SetConvoyTimer(timeLeft_);
  UpdateStatusRoutine(dt);
  UpdatePingLine(Time::unscaledDeltaTime());
}

void MatchControllerClient::UpdatePingLine(float realDeltaTime) {
  ++pingLineFrames_;
  pingLineTime_ += realDeltaTime;
  if (pingLineTime_ < PingLineInterval) return;
  views_->UpdatePingAndFps(NetTime::rtt / 1000.0f, static_cast<float>(pingLineFrames_) / pingLineTime_);
  MatchDebugInfo info;
  info.tick = NetTime::tick;
  info.time = NetTime::time;
  info.rtt = static_cast<std::int32_t>(NetTime::rtt);
  info.rttStdDev = static_cast<std::int32_t>(NetTime::rttSd);
  info.skew = static_cast<float>(NetTime::skew);
  if (Client* transport = matchClient ? matchClient->client() : nullptr) {
    const UdpStatistics stats = transport->Statistics();
    info.lossPercent = stats.packetLossPercent;
    info.bytesSent = stats.bytesSent;
    info.bytesReceived = stats.bytesReceived;
  }
  info.rollbackCount = JetRollbackSystem::rollbackCount;
  info.fineCount = JetRollbackSystem::fineCount;
  views_->UpdateDebugInfo(info);
  pingLineFrames_ = 0;
  pingLineTime_ = 0.0f;
}

void MatchControllerClient::UpdateStatusRoutine(float deltaTime) {
  ++statusFrames_;
  statusTime_ += deltaTime;
  if (statusTime_ <= 20.0f) return;
  MatchAnalytics::MatchStatus(analyticsInteractionId_, NetTime::rtt / 1000.0f,
                              static_cast<float>(statusFrames_) / statusTime_, TeamName(OwnTeam()));
  statusFrames_ = 0;
  statusTime_ = 0.0f;
}

void MatchControllerClient::HandleMatchEnded(std::int32_t tick, MatchEndedArgs args) {
  if (serverEnd_) return;
  const auto winner = static_cast<Team>(args.winner);
  if (winner != Team::Attacker && winner != Team::Defender) {
    Logger::Error("[MatchControllerClient] \"matchEnded\" names no team ({0}): dropped", args.winner);
    return;
  }
  if (args.eventCount < 0) {
    Logger::Error("[MatchControllerClient] \"matchEnded\" counts {0} match events: dropped", args.eventCount);
    return;
  }
  const int rosterSize = matchData ? matchData->matchInfo.players_size() : 0;
  if (static_cast<int>(args.seats.size()) != rosterSize) {
    Logger::Error("[MatchControllerClient] \"matchEnded\" has {0} seats for a roster of {1}: dropped",
                  static_cast<int>(args.seats.size()), rosterSize);
    return;
  }
  // The counters feed the result's arithmetic: none may be negative, or so
  // large that the experience gained overflows.
  constexpr std::int32_t maxCounter = 100000;
  for (std::size_t i = 0; i < args.seats.size(); ++i) {
    const ScoreCounters& c = args.seats[i].counters;
    for (std::int32_t value : {c.assists, c.deaths, c.kills, c.objectives, c.targets, c.MaxStreak, c.Streak})
      if (value < 0 || value > maxCounter) {
        Logger::Error("[MatchControllerClient] \"matchEnded\" carries a counter of {0} for seat {1}: dropped", value,
                      static_cast<int>(i));
        return;
      }
  }
  serverEnd_ = std::move(args);
  serverEndTick_ = tick + EventDelay;
}

bool MatchControllerClient::ServerEndDue() const {
  if (NetTime::tick < serverEndTick_) return false;
  if (receivedEvents_ >= serverEnd_->eventCount) return true;
  // Reliable events still missing this long after the end will not come.
  if (NetTime::tick < serverEndTick_ + MissingEventsGrace) return false;
  Logger::Error("[MatchControllerClient] {0} of the server's {1} match events never came: its scoreboard stands",
                serverEnd_->eventCount - receivedEvents_, serverEnd_->eventCount);
  return true;
}

void MatchControllerClient::EndWithServersScoreboard() {
  events.RunDue(std::numeric_limits<std::int32_t>::max() - 1);
  if (status_ != MatchStatus::Ongoing) return;
  const std::vector<SeatScoreArgs>& seats = serverEnd_->seats;
  for (std::size_t i = 0; i < seats.size(); ++i)
    if (ScoreComponent* score = Match::ScoreOf(GetJet(static_cast<std::int32_t>(i)))) score->SetCounters(seats[i].counters);
  EndMatch(static_cast<Team>(serverEnd_->winner));
}

void MatchControllerClient::EndMatch(Team winner) {
  status_ = MatchStatus::Done;
  JetSystemsController* own = playerJet.Get();
  const ScoreComponent* score = Match::ScoreOf(own);
  protos::EndMatchPlayerInfo result = BuildSeatResult(winner, own, CountConvoyRemains(ships), scores);
  result.set_id(player_.playerId);
  MatchAnalytics::Results r;
  r.isOnline = Online();
  r.team = TeamName(OwnTeam());
  r.hasWon = result.haswon();
  r.playerScore = result.xpgain();
  if (score) {
    r.didFirstKill = score->firstKill;
    r.jetsDestroyed = score->Kills();
    r.deaths = score->Deaths();
    r.targetsDestroyed = score->Targets();
    r.maxStreak = score->MaxStreak();
    r.assists = score->Assists();
  }
  r.instantRespawns = instantRespawnCount;
  for (const auto& [id, count] : result.usedconsumables()) r.usedConsumables[id] = count;
  MatchAnalytics::MatchResults(analyticsInteractionId_, r);
  OnMatchEnded.Raise(winner, result);
}

// ---- events ----

bool MatchControllerClient::KnownJet(std::int32_t jetIndex, const char* route) const {
  if (GetJet(jetIndex)) return true;
  Logger::Error("[MatchControllerClient] \"{0}\" names the jet {1}, which this match does not have: dropped", route,
                jetIndex);
  return false;
}

void MatchControllerClient::HandlePlayerDisconnected(std::int32_t jetIndex) {
  if (KnownJet(jetIndex, routes::PlayerDisconnected)) views_->SetPlayerQuitMatch(jetIndex);
}

void MatchControllerClient::HandleJetDestroyed(std::int32_t tick, const JetDestroyedArgs& args) {
  // Counted all the same: the server counted it among the events it sent.
  ++receivedEvents_;
  if (!KnownJet(args.jetIndex, routes::JetDestroyed)) return;
  events.Add(tick + EventDelay, [this, args] { ComputeJetDestroyed(args.source, args.jetIndex); });
}

void MatchControllerClient::HandleShipPartDestroyed(std::int32_t tick, const DamageSource& source) {
  ++receivedEvents_;
  events.Add(tick + EventDelay, [this, source] { ComputeShipPartDestroyed(source); });
}

void MatchControllerClient::HandleShipDestroyed(std::int32_t tick, const DamageSource& source) {
  ++receivedEvents_;
  events.Add(tick + EventDelay, [this, source] { ComputeShipDestroyed(source); });
}

void MatchControllerClient::HandleRespawnJet(std::int32_t tick, std::int32_t jetIndex) {
  ++receivedEvents_;
  if (!KnownJet(jetIndex, routes::RespawnJet)) return;
  events.Add(tick + EventDelay, [this, jetIndex] { RespawnJet(GetJet(jetIndex), jetIndex); });
}

void MatchControllerClient::ComputeJetDestroyed(const DamageSource& source, std::int32_t jetIndex) {
  JetSystemsController* killer = GetJet(source.jetIndex);
  JetSystemsController* victim = GetJet(jetIndex);
  if (!victim) return;
  auto nameOf = [](JetSystemsController* jet) {
    DeathLogPlayer p;
    if (!jet) return p;
    if (auto* n = jet->GetComponent<NameComponent>()) p.playerName = n->playerName;
    if (auto* t = jet->GetComponent<TeamComponent>()) p.team = t->team;
    return p;
  };
  const DeathLogPlayer cause = killer && killer != victim ? nameOf(killer) : DeathLogPlayer{};
  const DeathLogPlayer target = nameOf(victim);
  views_->AppendKillLog(cause, target, source.damageType);
  HealthComponent* health = victim->GetHealthComponent();
  views_->OnJetDisabled(jetIndex, target.team, health && health->Lives() > 0);
  JetSystemsController* assistant = nullptr;
  if (health)
    if (auto k = health->GetAssistantJetIndex()) assistant = GetJet(*k);
  Match::IncrementScoreKill(killer, assistant, victim, killCount);
}

void MatchControllerClient::ComputeShipPartDestroyed(const DamageSource& source) {
  Match::IncrementScoreTargets(GetJet(source.jetIndex));
}

void MatchControllerClient::ComputeShipDestroyed(const DamageSource& source) {
  JetSystemsController* jet = GetJet(source.jetIndex);
  DeathLogPlayer cause;
  if (jet) {
    if (auto* n = jet->GetComponent<NameComponent>()) cause.playerName = n->playerName;
    if (auto* t = jet->GetComponent<TeamComponent>()) cause.team = t->team;
  }
  views_->AppendKillLog(cause, DeathLogPlayer{LocalizationService::Localize("matchPayload"), Team::Defender},
                        source.damageType);
  Match::IncrementScoreObjectives(jet);
}

void MatchControllerClient::DisableJet(JetSystemsController* jet, std::int32_t jetIndex) {
  if (!jet) return;
  if (auto* health = jet->GetComponent<JetHealthSystem>()) health->Kill();
  if (Online() && jetIndex == playerJetIndex) EnableOn<JetRollbackSystem>(jet, false);
}

void MatchControllerClient::RespawnJet(JetSystemsController* jet, std::int32_t jetIndex) {
  if (!jet) return;
  PositionJet(jet, jetIndex);
  if (auto* health = jet->GetComponent<JetHealthSystem>()) health->Revive();
  if (Online() && jetIndex == playerJetIndex) EnableOn<JetRollbackSystem>(jet, true);
}

void MatchControllerClient::InstantRespawn() {
  ++instantRespawnCount;
  if (Online()) {
    if (router) router->SendEvent(routes::InstantRespawn);
    return;
  }
  if (JetSystemsController* own = playerJet.Get())
    if (HealthComponent* health = own->GetHealthComponent()) health->cooldown = 0.0f;
}

void MatchControllerClient::HandleMatchClientDisconnected() {
  if (status_ != MatchStatus::Done) MatchAnalytics::PlayerDisconnectedDuringMatch(analyticsInteractionId_);
  OnDisconnected.Raise();
}

}  // namespace cv
