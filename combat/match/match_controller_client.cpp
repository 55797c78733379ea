/*
 * Sets up one match on the device and drives it frame by frame. The set-up gives each jet its
 * roster entry and leaves the own jet's systems off; offline it then schedules the start itself,
 * online it launches the handshake that will. From there the frame update moves things on: it
 * begins play when the start time comes, steps the clock, applies the replayed events that are due
 * and only then asks the end rule for a winner. Routes and the disconnect callback are held from
 * enable to disable, while the match status decides how much of a frame runs.
 */
#include "combat/visuals/aircraft_albedo_baker.h"
#include "combat/visuals/aircraft_customization.h"
#include "platform/render/renderer.h"
#include "combat/match/match_controller_client.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <random>

#include "shell/log/logger.h"
#include "shell/log/match_analytics.h"
#include "shell/text/localization.h"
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

// OnDisable unregisters by walking this list, so a route registered in OnEnable has to stand here
// too; otherwise its handler, which captures the controller, would stay in the router after the
// disable.
constexpr const char* kRoutes[] = {routes::ShipDestroyed,      routes::ShipPartDestroyed, routes::GiveLootbox,
                                   routes::PlayerDisconnected, routes::RespawnJet,        routes::JetDestroyed,
                                   routes::MatchEnded};

// Two 64-bit random draws fill a version 4 style id: the literal 4 opens the third group, and
// masking with 0x3fff before setting 0x8000 makes the fourth group begin with 8, 9, a or b. The
// generator is static, so it is seeded once and later calls go on drawing from it.
std::string NewGuid() {
  static std::mt19937_64 random{std::random_device{}()};
  const std::uint64_t a = random(), b = random();
  // Room for 32 hex digits, four hyphens and the terminator. The widths in the format are only
  // minimums, so it is the shifts and masks that keep a group from growing past its share.
  char text[37];
  std::snprintf(text, sizeof text, "%08" PRIx32 "-%04" PRIx32 "-4%03" PRIx32 "-%04" PRIx32 "-%012llx",
                static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>((a >> 16) & 0xffff),
                static_cast<std::uint32_t>(a & 0x0fff), static_cast<std::uint32_t>(((b >> 48) & 0x3fff) | 0x8000),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return text;
}

// An empty tag stays empty, so a player without a clan does not get a bare pair of brackets; "ACE"
// becomes "[ACE]".
std::string FormatClanTag(const std::string& tag) { return tag.empty() ? std::string() : "[" + tag + "]"; }

}  // namespace

std::int32_t MatchControllerClient::FindPlayerIndex(const protos::MatchInfo& roster, const std::string& playerId) {
  for (int i = 0; i < roster.players_size(); ++i)
    if (roster.players(i).id() == playerId) return i;
  // An unknown id falls back to the first seat, which an empty roster does not have either. A
  // caller therefore has to check the index against the roster's size before reading the entry, as
  // Initialize does.
  return 0;
}

// Reads the team off the jet at each call instead of keeping a copy. A missing jet or team
// component gives Team::None, which callers have to expect.
Team MatchControllerClient::OwnTeam() const {
  JetSystemsController* jet = playerJet.Get();
  TeamComponent* team = jet ? jet->GetComponent<TeamComponent>() : nullptr;
  return team ? team->team : Team::None;
}

// The own index is tested first because its slot in remoteJets is unused. Other indices may come
// straight from a server message, so they are checked against the vector's range: with four slots,
// both -1 and 4 give null. An empty slot gives null as well, and callers have to handle it.
JetSystemsController* MatchControllerClient::GetJet(std::int32_t jetIndex) const {
  if (jetIndex == playerJetIndex) return playerJet.Get();
  if (jetIndex < 0 || jetIndex >= static_cast<std::int32_t>(remoteJets.size())) return nullptr;
  return remoteJets[static_cast<std::size_t>(jetIndex)].Get();
}

// The router and the match client have to be set before this runs, or nothing is subscribed. The
// flag and the token keep a repeated enable from subscribing twice.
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
    // The stamp is left unused: a player who quits is shown as soon as the message arrives,
    // without the replay delay.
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
  // The token doubles as the mark of a held subscription. OnDisable puts it back to zero, so that
  // the next enable subscribes again.
  if (matchClient && !disconnectedToken_)
    disconnectedToken_ = matchClient->OnDisconnected.Add([this] { HandleMatchClientDisconnected(); });
}

void MatchControllerClient::OnDisable() {
  if (router && routesRegistered_)
    for (const char* route : kRoutes) router->UnregisterRoute(route);
  // Cleared even if the router is gone by now, so that a later OnEnable registers from scratch.
  routesRegistered_ = false;
  if (matchClient && disconnectedToken_) matchClient->OnDisconnected.Remove(disconnectedToken_);
  disconnectedToken_ = 0;
}

// Status goes to Done first, so that whatever still looks at it finds the match over. The
// subscriptions are cleared because their lambdas capture this controller.
void MatchControllerClient::OnDestroy() {
  status_ = MatchStatus::Done;
  physicsStep_.Reset();
  subscriptions_.Clear();
  // A handshake still waiting ends here rather than on a destroyed controller.
  connectStep_.TrySetCanceled();
  // Handshake waits on one of the three steps at a time and nothing records which, so all of them
  // are cancelled.
  samplesStep_.TrySetCanceled();
  startStep_.TrySetCanceled();
}

// ---- start-up ----

void MatchControllerClient::Initialize(IMatchClientViews* views, Player player) {
  // A second call does nothing, even if the first one stopped for want of match data, since the
  // flag is set before that check.
  if (initialized_) return;
  initialized_ = true;
  // Null views are replaced by the built-in object, so the calls on views_ need no null check
  // anywhere.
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
    // The own index has to be known before any jet is set up: GetJet and the loop over the remote
    // jets both tell the own jet by it.
    playerJetIndex = FindPlayerIndex(matchData->matchInfo, player_.playerId);
    // The brackets are written into the roster itself, before the name components are filled from
    // it. Running this twice over the same roster would bracket a tag twice.
    if (Online())
      for (auto& entry : roster) entry.set_clantag(FormatClanTag(entry.clantag()));

    JetSystemsController* own = playerJet.Get();
    // The index is either a roster hit or 0, so this test fails only for a missing jet or an empty
    // roster.
    if (own && playerJetIndex < roster.size()) {
      InitializeJet(own, roster[playerJetIndex], playerJetIndex, true);
      // Hidden until BeginMatch takes the countdown away and shows them.
      views_->SetHudAndSubviewsActive(false);
      views_->SetCountdownTeam(OwnTeam());
      const auto* name = own->GetComponent<NameComponent>();
      views_->AddCountdownPlayer(name->playerName, name->clanTag, name->flag, OwnTeam());
    }
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(remoteJets.size()); ++i) {
      if (i == playerJetIndex) continue;
      JetSystemsController* jet = remoteJets[static_cast<std::size_t>(i)].Get();
      // A slot needs both a jet and a roster entry. With eight slots and a roster of six, the jets
      // 6 and 7 are neither activated nor set up here.
      if (!jet || i >= roster.size()) continue;
      jet->gameObject()->SetActive(true);
      InitializeJet(jet, roster[i], i, false);
      const auto* name = jet->GetComponent<NameComponent>();
      const auto* team = jet->GetComponent<TeamComponent>();
      views_->AddCountdownPlayer(name->playerName, name->clanTag, name->flag, team->team);
    }
    // One entry for each slot of remoteJets, null where there is no jet; GetJet puts the own jet
    // at its own index. The end rule reads this table in each frame of the running match, and the
    // pointers are taken only here.
    activeJets.assign(remoteJets.size(), nullptr);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(activeJets.size()); ++i)
      activeJets[static_cast<std::size_t>(i)] = GetJet(i);

    if (!Online()) {
      // Offline there is no server to agree a start with, so it is this device's time plus the
      // delay: at 10000 ms with the default 3000, play begins at 13000.
      startTime_ = NetTime::UnixTime() + matchOfflineStartDelay;
      waitingForStart_ = true;
      views_->CountDown(startTime_);
      if (own) {
        Ref<JetSystemsController> ref = own;
        const std::int32_t index = playerJetIndex;
        // Offline the own jet comes back on its own health component's signal; online the server's
        // respawn event does that, so nothing is subscribed there.
        subscriptions_.On(own->GetHealthComponent(), &HealthComponent::OnReviveAllowed,
                          [this, ref, index] { RespawnJet(ref.Get(), index); });
      }
      return;
    }
    // Kept in a member because the handshake goes on waiting for the network long after this call
    // has returned.
    handshake_ = Handshake();
  } catch (const std::exception& e) {
    Logger::Error(e, "[MatchControllerClient] The match start-up failed");
  }
}

// Serves the own jet and the others alike. It writes the identity, fills the seat, subscribes to
// the health component, turns the systems off, turns back on what a jet other than the own one
// needs, and ends with loadout, looks and position. Unlike PositionJet or RespawnJet it does not
// accept a null jet.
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
  // The jet is disabled at once in both modes, but the kill is scored from here only offline.
  // Online the server's event scores it, and doing both would count it twice.
  subscriptions_.On(health, &HealthComponent::OnDestroyed, [this, ref, jetIndex](const DamageSource& source) {
    DisableJet(ref.Get(), jetIndex);
    if (!Online()) ComputeJetDestroyed(source, jetIndex);
  });
  // The own jet is left out because Initialize subscribes it; with both in place one signal would
  // respawn it twice.
  if (!own && !Online())
    subscriptions_.On(health, &HealthComponent::OnReviveAllowed, [this, ref, jetIndex] { RespawnJet(ref.Get(), jetIndex); });
  // Nothing of the jet runs before the start but what replays the server.
  EnableOn<InputFlushSystem>(jet, false);
  EnableOn<AutoShootSystem>(jet, false);
  EnableOn<InputSyncSystem>(jet, false);
  EnableOn<JetAISystem>(jet, false);
  EnableOn<JetRollbackSystem>(jet, false);
  // The own jet stays off until BeginMatch. The others are switched on now: online they follow the
  // server through JetRemoteSystem, offline the computer pilot flies them.
  if (!own) {
    EnableOn<JetHealthSystem>(jet, true);
    if (Online()) {
      if (auto* remote = jet->GetComponent<JetRemoteSystem>()) {
        // Router and id are set before the enable, so that the system is never on without them.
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
  BakeCustomization(*jet, {entry.decalids().begin(), entry.decalids().end()}, entry.paintjobid(), customizationTextures);
}

void MatchControllerClient::PositionJet(JetSystemsController* jet, std::int32_t jetIndex) {
  if (!jet) return;
  // The qualifier picks the free function: inside this class the plain name would find the member
  // and hide the other.
  cv::PositionJet(*jet, jetIndex, spawnPointSystem);
  // A jet put at its spawn point leaves no trail across the sky from where it was.
  for (TrailRenderer* trail : jet->gameObject()->GetComponentsInChildren<TrailRenderer>(true)) trail->Clear();
}

// ---- per frame ----

void MatchControllerClient::Update() {
  const float dt = Time::deltaTime();
  // The start is judged by Unix time, as the clock is not stepped before it. BeginMatch sets the
  // status to Ongoing, so the same frame goes on through the rest of this method.
  if (waitingForStart_ && NetTime::UnixTime() >= startTime_) BeginMatch();
  // Stepped before the events and the end rule, and still stepped after the match is done, since
  // nothing clears clockRunning_ once BeginMatch has set it.
  if (clockRunning_ && clock) clock->Update(dt);
  if (status_ != MatchStatus::Ongoing) return;
  events.RunDue(NetTime::tick);
  // Asked again because an event just applied, or a listener to it, may have set the status to
  // Done; going on could then raise OnMatchEnded for a finished match.
  if (status_ != MatchStatus::Ongoing) return;
  std::vector<Ship*> liveShips = LiveShips(ships);
  // Goes into the end rule by reference and comes back as the time left. If the rule leaves it
  // alone, the time left reads as infinity.
  float eta = std::numeric_limits<float>::infinity();
  const Team localWinner = Match::GetWinnerTeam(liveShips, activeJets, eta);
  timeLeft_ = eta;
  // Online the server ends the match: the end rule over what this device
  // shows (16 ticks late, events still under way) could end it early, late
  // or with another scoreboard.
  if (Online()) {
    // ServerEndDue reads serverEnd_ without a check of its own, so the order of the two tests
    // matters.
    if (serverEnd_ && ServerEndDue()) {
      EndWithServersScoreboard();
      return;
    }
    // Without the server's end (it crashed, or its message was dropped) the
    // device's own verdict ends the match once it has stood a while.
    if (localWinner == Team::None) {
      // One frame without a winner discards the wait, so the verdict has to stand unbroken.
      localWinnerSince_.reset();
    } else if (!serverEnd_) {
      // The first frame with a winner starts the wait: found at tick 1000, it ends the match from
      // tick 1000 + MissingEventsGrace on, unless the server's end arrives before that.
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
  // Fed with real time, unlike the line above, so a changed time scale does not distort the frame
  // rate shown to the player.
  UpdatePingLine(Time::unscaledDeltaTime());
}

// Gathers frames and time until more than 20 seconds have passed, sends the average and starts
// anew: 1230 frames in 20.5 s give 60 per second. Dividing by the time really gathered, not by 20,
// keeps the last frame's overshoot from raising the figure.
void MatchControllerClient::UpdateStatusRoutine(float deltaTime) {
  ++statusFrames_;
  statusTime_ += deltaTime;
  if (statusTime_ <= 20.0f) return;
  MatchAnalytics::MatchStatus(analyticsInteractionId_, NetTime::rtt / 1000.0f,
                              static_cast<float>(statusFrames_) / statusTime_, TeamName(OwnTeam()));
  statusFrames_ = 0;
  statusTime_ = 0.0f;
}

}  // namespace cv
