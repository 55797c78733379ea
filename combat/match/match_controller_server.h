#pragma once
// The authoritative match on the dedicated server: a component of the
// server's match scene, over the match context the match server gave it. At the
// agreed start it sets up every jet from the roster (connected players by
// input from their devices, the other seats flown by the computer pilot)
// and the convoy, runs the clock, scores kills, ship parts and ships,
// respawns jets, hands the jets of players who leave to the computer,
// evaluates the end rule every frame and reports the result to the backend,
// forwarding the lootboxes it awards.
//
// It lives in combat/ rather than match/flow/ because it assembles jets and
// ships; the rules' arithmetic stays in match/flow/match_rules.h.
#include <array>
#include <cstdint>
#include <string_view>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "combat/data/catalogues.h"
#include "combat/data/jet_health_data.h"
#include "combat/jets/gameplay_jet_data.h"
#include "combat/jets/jet_components.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/match/match.h"
#include "combat/match/match_seats.h"
#include "end_match.pb.h"
#include "match/flow/damage_source.h"
#include "match/flow/match_data.h"
#include "match/flow/match_rules.h"
#include "match/net/clock.h"
#include "match/net/peer.h"
#include "match/server/match_context.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace cv {

class FollowPath;
class IVelmoraServer;
class JetSystemsController;
class Router;
class Ship;
class SpawnPointSystem;

class MatchControllerServer : public Component {
 public:
  // Authored with the server's match scene.
  const AircraftData* aircraftData = nullptr;  // tiers for the report
  const GameplayJetDataFactory* gameplayJetDataFactory = nullptr;
  const JetHealthData* jetHealthData = nullptr;
  const FlareData* playerFlareData = nullptr;  // its ConsumableId
  const Scores* scores = nullptr;
  Clock* clock = nullptr;  // driven by this component from the start
  SpawnPointSystem* spawnPointSystem = nullptr;
  Ref<FollowPath> spawnPointPath;  // the spawn points' carrier
  std::vector<Ref<JetSystemsController>> jets;  // jet i flies roster entry i
  std::vector<Ref<Ship>> ships;
  // The server's CHEATS_ENABLED; off unless the environment says so.
  bool cheatsEnabled = false;
  // This match's roster, connections, backend and agreed start.
  MatchContext context;

  MatchStatus Status() const { return status_; }
  // The team EndMatch was called with; None before.
  Team Winner() const { return winner_; }
  // Destructions so far by DamageType (None: crashes).
  std::int32_t DeathsBy(DamageType type) const {
    return deathsByType_[static_cast<std::size_t>(type) % deathsByType_.size()];
  }
  // The same, only of the seats that had a connected player at the start
  // (devices: true) or only of the computer seats (false).
  std::int32_t DeathsBy(DamageType type, bool devices) const {
    return deathsBySeat_[devices ? 1 : 0][static_cast<std::size_t>(type) % deathsByType_.size()];
  }
  std::int32_t KillCount() const { return killCount_; }
  JetSystemsController* GetJet(std::int32_t jetIndex) const;
  std::optional<std::int32_t> GetJetIndex(const Peer& peer) const;
  // Roster slots that had a connected player when the match started.
  bool IsHumanSlot(std::int32_t jetIndex) const;

  // The start, normally run by the first frame at or after the agreed time.
  void StartMatch();
  void EndMatch(Team winningTeam);
  // Completes when the backend's answer to "endMatch" has been handled.
  const Task<void>& EndMatchTask() const { return endMatchTask_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void InitializeJet(JetSystemsController* jet, const protos::MatchPlayer& playerInfo, std::int32_t jetIndex);
  void PositionJet(JetSystemsController* jet, std::int32_t jetIndex);
  void SetComputerControlled(JetSystemsController* jet, bool computer);
  void HandleJetDestroyed(const DamageSource& source, std::int32_t jetIndex);
  void RespawnJet(JetSystemsController* jet, std::int32_t jetIndex);
  void HandleShipPartDestroyed(const DamageSource& source);
  void HandleShipDestroyed(const DamageSource& source);
  void HandlePeerDisconnected(const Peer& peer);
  void HandleInstantRespawn(const Peer& peer);
  void HandleEndMatchCheat(const Peer& peer, bool attackersWin);
  // Match events are counted: "matchEnded" tells the devices how many came before it.
  template <typename T>
  void SendMatchEvent(std::string_view route, T payload);
  void SendMatchEnded(Team winningTeam);
  Task<void> ReportEndMatch(protos::EndMatchArgs args, std::vector<Peer> peers);
  JetSystemsController* JetBySource(const DamageSource& source) const;
  std::vector<JetSystemsController*> LiveJets() const;

  MatchStatus status_ = MatchStatus::Preparing;
  bool clockRunning_ = false;
  std::int32_t killCount_ = 0;
  std::int32_t eventCount_ = 0;
  Team winner_ = Team::None;
  std::array<std::int32_t, 3> deathsByType_{};
  std::array<std::array<std::int32_t, 3>, 2> deathsBySeat_{};
  std::vector<AircraftAttributes> attackersAttributes_;
  std::vector<AircraftAttributes> defendersAttributes_;
  std::vector<bool> humanSlots_;
  Router* router_ = nullptr;  // the one the routes are registered on
  EventToken disconnectToken_ = 0;
  MatchSubscriptions subscriptions_;  // the start's
  Task<void> endMatchTask_;
  std::shared_ptr<MatchControllerServer*> self_ = std::make_shared<MatchControllerServer*>(this);
};

}  // namespace cv
