// MatchControllerClient, its connection to the match server: the handshake
// (connect, ping samples, "ready", the agreed start), the start of play, the
// ping line while it runs and a lost connection.
#include "combat/match/match_controller_client.h"

#include "shell/log/match_analytics.h"
#include "shell/text/localization.h"
#include "combat/ai/jet_ai_system.h"
#include "combat/convoy/ship.h"
#include "combat/convoy/ship_sync.h"
#include "combat/health/enhancement_component.h"
#include "combat/health/jet_health_system.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_system.h"
#include "combat/match/match_seats.h"
#include "combat/match/score_line.h"
#include "combat/sync/jet_rollback.h"
#include "combat/sync/jet_sync.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/guns.h"
#include "match/net/input_flush_system.h"
#include "match/net/input_sync_system.h"
#include "match/net/net_time.h"
#include "platform/physics/physics.h"
#include "shell/log/logger.h"

namespace cv {

// Connect, four ping samples, "ready", the start time: one step after the
// other, each waiting on the network. Leaving the scene cancels the step
// in progress (OnDestroy).
Task<void> MatchControllerClient::Handshake() {
  if (!matchClient) {
    Logger::Error("[MatchControllerClient] No match client");
    co_return;
  }
  try {
    // The callback holds its own copy of the completion source and not the controller, so an
    // answer that arrives after the scene was left touches no destroyed object. The same holds for
    // the two steps below.
    matchClient->Connect(matchData->host, matchData->port,
                         [step = connectStep_](const ConnectResult& result) mutable { step.TrySetResult(result); });
    const ConnectResult result = co_await connectStep_.GetTask();
    // A failed connection is raised as a disconnect, so listeners learn of it in the same way as
    // of a connection lost later.
    if (!result.Succeeded()) {
      Logger::Error("[MatchControllerClient] Could not connect to server: {0}", result.error);
      MatchAnalytics::MatchConnectError(analyticsInteractionId_, matchData->host, matchData->port);
      OnDisconnected.Raise();
      co_return;
    }
    if (!pingController) co_return;
    // Pinging begins only now, when there is a connection to carry it.
    pingController->OnEnable();
    pingController->RequireSamples(4, [step = samplesStep_]() mutable { step.TrySetResult(); });
    co_await samplesStep_.GetTask();

    // Read after the samples it rests on and before the wait for the start, so pings that arrive
    // during that wait do not change the value used below.
    const std::int64_t skew = NetTime::skew;
    matchClient->Ready(player_.playerId, matchData->matchId,
                       [step = startStep_](std::int64_t start) mutable { step.TrySetResult(start); });
    const std::int64_t start = co_await startStep_.GetTask();
    // The wait may have been long. If the status left Preparing meanwhile, through SetDone for
    // example, or a start is already set, this one is not applied.
    if (waitingForStart_ || status_ != MatchStatus::Preparing) co_return;
    if (JetSystemsController* own = playerJet.Get())
      if (auto* rollback = own->GetComponent<JetRollbackSystem>()) {
        // The own jet's rollback is enabled here, ahead of play, while its InputSyncSystem waits
        // for BeginMatch.
        rollback->router = router;
        rollback->Initialize(playerJetIndex);
        rollback->SetEnabled(true);
      }
    // Turns the server's time into this device's: a start of 10000 with a skew of 250 becomes 9750
    // here, so a positive skew means the server's clock is ahead.
    startTime_ = start - skew;
    waitingForStart_ = true;
    views_->CountDown(startTime_);
  } catch (const TaskCanceledError&) {
    // The scene was left while waiting.
  }
}

// Called from Update in the first frame at or past startTime_, in both modes. Clearing
// waitingForStart_ keeps it from running again in the next frame. The own jet is switched on, then
// the convoy and the clock; OnMatchStarted comes after them, so its listeners find a match that is
// already Ongoing.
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
    // A jet without the component, or with no enhancements left, hides the controls for them.
    views_->SetEnhancementsVisible(enhancements && enhancements->TotalEnhancementsAmount() >= 1);
    if (auto* flares = own->GetComponent<FlareComponent>()) views_->SetFlareAmount(flares->amount);
  }
  views_->SetHudAndSubviewsActive(true);
  // Any team but Attacker gets the defenders' text, Team::None included.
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
  // Missing ship or match data shows as zero here and does not stop the start.
  views_->SetupConvoy(LiveShips(ships), shipData ? shipData->StartingEta() : 0.0f, matchData ? matchData->teamSize : 0, OwnTeam());
  if (Component* path = spawnPointPath.Get()) path->SetEnabled(true);
  // Without a clock the match still begins, but Update has nothing to step and the physics below
  // is not subscribed.
  clockRunning_ = clock != nullptr;
  // Colliders follow the jets once per tick, after everything moved.
  if (clock)
    physicsStep_ = EventSubscription<std::int32_t>(clock->OnTick, [](std::int32_t) {
      // Asked for on each tick and not captured, so the callback holds no pointer that could go
      // stale.
      if (Physics* physics = Physics::Current()) physics->Simulate();
    });
  status_ = MatchStatus::Ongoing;
  OnMatchStarted.Raise();
  MatchAnalytics::MatchStarted(analyticsInteractionId_, Online(), player_.region, TeamName(OwnTeam()), player_.countryCode);
}

// Works like UpdateStatusRoutine but in real seconds and about once a second: 61 frames in 1.02 s
// show as 59.8. Between feeds it only counts, which keeps the figures on screen readable.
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
  // Without a match client or a transport the loss and byte figures keep their defaults, and the
  // rest is still shown.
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

// A connection lost once the status is Done is left out of the analytics, but listeners are told
// in either case.
void MatchControllerClient::HandleMatchClientDisconnected() {
  if (status_ != MatchStatus::Done) MatchAnalytics::PlayerDisconnectedDuringMatch(analyticsInteractionId_);
  OnDisconnected.Raise();
}

}  // namespace cv
