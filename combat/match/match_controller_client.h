#pragma once
// One match on the device: online against the match server, or offline
// against computer pilots. Initialize sets up every jet from the roster in
// MatchData (entry i flies jet i), then online connects, takes four ping
// samples, says "ready" and waits for "start"; at the agreed start it turns
// the jets on and runs the clock. The server's match events are applied 16
// ticks after their stamp, like everything else the device shows of other
// jets. Offline the end rule and the scoring are the shared rules of Match
// over this device's own simulation; online the match ends with the
// server's "matchEnded", after every event before it, with its scoreboard.
//
// It lives in combat/ beside the server's controller because it sets up
// jets and ships; match/flow/ keeps the data and rules' arithmetic.
//
// Its definitions sit in four files by what they do: the set-up and the
// frame (match_controller_client.cpp), the connection and the start
// (_handshake.cpp), the server's events and the kill feed (_events.cpp), the
// end and its results (_end.cpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "combat/data/customization_textures.h"
#include "combat/data/ship_data.h"
#include "combat/data/jet_health_data.h"
#include "combat/jets/jet_components.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/match/match.h"
#include "combat/match/match_client_views.h"
#include "combat/match/match_seats.h"
#include "combat/sync/replay_events.h"
#include "end_match.pb.h"
#include "match/flow/match_data.h"
#include "match/flow/match_events.h"
#include "match/flow/match_rules.h"
#include "match/net/clock.h"
#include "match/net/match_client.h"
#include "match/net/match_routes.h"
#include "match/net/ping_controller.h"
#include "match/net/router.h"
#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace cv {

class JetSystemsController;
class Ship;
class SpawnPointSystem;

class MatchControllerClient : public Component {
 public:
  // The ping line is fed this often (real seconds) while the match is on.
  static constexpr float PingLineInterval = 1.0f;
  // Ticks after the server's stamp at which its match events apply here.
  static constexpr std::int32_t EventDelay = RemoteReplayDelay;
  // How long past the server's end a device waits for match events the
  // server counted but that have not come, and how long its own end rule
  // must see a winner before it ends a match whose server never ended it (5 s).
  static constexpr std::int32_t MissingEventsGrace = 5 * netcode::TickRate;

  // Authored with the match scene.
  const JetHealthData* jetHealthData = nullptr;
  MatchData* matchData = nullptr;
  const ShipData* shipData = nullptr;
  const FlareData* playerFlareData = nullptr;
  // Decal and paint-job pictures for the jets' bake (none: the models' defaults).
  const CustomizationTextures* customizationTextures = nullptr;
  const Scores* scores = nullptr;
  Clock* clock = nullptr;
  Router* router = nullptr;
  PingController* pingController = nullptr;
  MatchClient* matchClient = nullptr;
  SpawnPointSystem* spawnPointSystem = nullptr;
  Ref<Component> spawnPointPath;  // the spawn points' path follower; optional
  Ref<JetSystemsController> playerJet;
  std::vector<Ref<JetSystemsController>> remoteJets;  // by jet index; the own index unused
  std::vector<Ref<Ship>> ships;
  std::int32_t matchOfflineStartDelay = 3000;  // ms
  // A device with nobody at the controls: the computer pilot flies the own jet.
  bool computerPilotsOwnJet = false;

  // Run-time state.
  ReplayEvents events;
  std::vector<JetSystemsController*> activeJets;
  std::int32_t playerJetIndex = 0;
  std::int32_t instantRespawnCount = 0;
  std::int32_t killCount = 0;

  // The own player's id in the roster (the player cache's) and the gameplay
  // region's name for analytics.
  struct Player {
    std::string playerId;
    std::string countryCode;
    std::string region = "Automatic";
  };

  void Initialize(IMatchClientViews* views, Player player);
  // The views are leaving (their screen was dismissed): nothing more is shown
  // on them, whatever the server still sends.
  void ReleaseViews(const IMatchClientViews* views) {
    if (views_ == views) views_ = &noViews_;
  }
  void InstantRespawn();
  void SetDone() { status_ = MatchStatus::Done; }
  JetSystemsController* GetJet(std::int32_t jetIndex) const;

  MatchStatus Status() const { return status_; }
  float TimeLeft() const { return timeLeft_; }
  const std::string& AnalyticsInteractionId() const { return analyticsInteractionId_; }
  std::int64_t StartTime() const { return startTime_; }
  Team OwnTeam() const;

  // The own roster index: the first entry carrying the player's id, else 0.
  static std::int32_t FindPlayerIndex(const protos::MatchInfo& roster, const std::string& playerId);

  // The server's events, as their routes deliver them (public for tests).
  void HandleJetDestroyed(std::int32_t tick, const JetDestroyedArgs& args);
  void HandleShipPartDestroyed(std::int32_t tick, const DamageSource& source);
  void HandleShipDestroyed(std::int32_t tick, const DamageSource& source);
  void HandleRespawnJet(std::int32_t tick, std::int32_t jetIndex);
  void HandlePlayerDisconnected(std::int32_t jetIndex);
  // The server's end: applied once every match event before it has been,
  // at its tick + EventDelay, with the server's scoreboard.
  void HandleMatchEnded(std::int32_t tick, MatchEndedArgs args);

  // The scoring of one event, as Algorithms of the match apply it.
  void ComputeJetDestroyed(const DamageSource& source, std::int32_t jetIndex);
  void ComputeShipPartDestroyed(const DamageSource& source);
  void ComputeShipDestroyed(const DamageSource& source);
  void RespawnJet(JetSystemsController* jet, std::int32_t jetIndex);

  Event<> OnMatchStarted;
  Event<Team, const protos::EndMatchPlayerInfo&> OnMatchEnded;
  Event<> OnDisconnected;
  Event<const std::string&, const std::string&> OnLootboxReceived;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // A jet index from the server that names no jet of this match is logged
  // with its route and dropped.
  bool KnownJet(std::int32_t jetIndex, const char* route) const;
  bool Online() const { return matchData && matchData->matchType == MatchType::Online; }
  void InitializeJet(JetSystemsController* jet, const protos::MatchPlayer& entry, std::int32_t jetIndex, bool own);
  void PositionJet(JetSystemsController* jet, std::int32_t jetIndex);
  void InitializeCustomizations(JetSystemsController* jet, const protos::MatchPlayer& entry);
  void DisableJet(JetSystemsController* jet, std::int32_t jetIndex);
  Task<void> Handshake();
  void BeginMatch();
  void EndMatch(Team winner);
  void HandleMatchClientDisconnected();
  void UpdateStatusRoutine(float deltaTime);
  void UpdatePingLine(float realDeltaTime);
  bool ServerEndDue() const;
  void EndWithServersScoreboard();

  IMatchClientViews noViews_;
  IMatchClientViews* views_ = &noViews_;
  Player player_;
  MatchStatus status_ = MatchStatus::Preparing;
  float timeLeft_ = 0.0f;
  std::string analyticsInteractionId_;
  bool initialized_ = false;
  bool waitingForStart_ = false;
  bool clockRunning_ = false;
  std::int64_t startTime_ = 0;  // local Unix ms
  float statusTime_ = 0.0f;
  std::int32_t statusFrames_ = 0;
  float pingLineTime_ = 0.0f;  // real seconds since the ping line's last feed
  std::int32_t pingLineFrames_ = 0;
  MatchSubscriptions subscriptions_;
  Task<void> handshake_;
  TaskCompletionSource<ConnectResult> connectStep_;
  TaskCompletionSource<void> samplesStep_;
  TaskCompletionSource<std::int64_t> startStep_;
  std::optional<MatchEndedArgs> serverEnd_;
  std::int32_t serverEndTick_ = 0;
  std::optional<std::int32_t> localWinnerSince_;  // tick the own end rule first found a winner
  std::int32_t receivedEvents_ = 0;  // match events from the server
  EventToken disconnectedToken_ = 0;
  EventSubscription<std::int32_t> physicsStep_;
  bool routesRegistered_ = false;
  std::shared_ptr<MatchControllerClient*> self_ = std::make_shared<MatchControllerClient*>(this);
};

}  // namespace cv
