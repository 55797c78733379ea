#pragma once
// The screen of an online or practice match: the HUD with the kill feed,
// countdown, respawn screen, scoreboard and match-end screen, handed to the
// scene's MatchControllerClient as its views. It reacts to the match's
// events, and at the end of an online match applies the result to the
// player's caches.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/model/metagame_caches.h"
#include "combat/match/match_client_views.h"
#include "combat/match/match_controller_client.h"
#include "end_match.pb.h"
#include "hud/screens/death_log_view.h"
#include "hud/screens/gameplay_view_controller.h"
#include "hud/screens/full_map_view.h"
#include "hud/screens/match_end_view.h"
#include "hud/screens/ping_view.h"
#include "hud/screens/respawn_view.h"
#include "hud/screens/score_table_view_controller.h"
#include "hud/screens/ship_progression_view.h"
#include "hud/screens/timer_view.h"
#include "platform/core/task.h"

namespace cv {

class MatchControllerClient;
class ConsumableSystem;
struct MatchData;
struct Product;

class MatchViewController : public GameplayViewController, public IMatchClientViews {
 public:
  static constexpr const char* InstantRespawnProductId = "instant.respawn";

  MatchViewController(const GameplayView* viewTemplate, ViewControllerFactory& factory,
                      std::shared_ptr<const IHudConsumables> consumables);
  // A screen destroyed without its dismissal (its wireframe went first)
  // still leaves the match controller, which outlives it in the scene.
  ~MatchViewController() override;

  void OnMatchStarted();
  void OnMatchEnded(Team winnerTeam, protos::EndMatchPlayerInfo info);
  void OnDisconnected();
  void OnLootboxReceived(const std::string& lootboxId, const std::string& quality);
  void HideScoreboard();
  void HandleInstantRespawn();

  // The sub-screens, for the program and tests.
  DeathLogView* DeathLog() const { return deathLog_ ? deathLog_->TView() : nullptr; }
  TimerView* Timer() const { return timer_ ? timer_->TView() : nullptr; }
  RespawnView* Respawn() const { return respawn_ ? respawn_->TView() : nullptr; }
  MatchEndView* MatchEnd() const { return matchEnd_ ? matchEnd_->TView() : nullptr; }
  ShipProgressionView* ShipProgression() const { return shipProgression_ ? shipProgression_->TView() : nullptr; }
  ScoreTableView* ScoreTable() const { return scoreTable_ ? scoreTable_->TView() : nullptr; }
  FullMapViewController* FullMap() const { return fullMap_.get(); }
  PingViewController* Ping() const { return ping_.get(); }  // none unless DisplayMatchPing is on
  MatchControllerClient* Controller() const { return matchController_.Get(); }
  // Whether the screen drives a match controller of the scene.
  virtual bool HasMatchController() const { return Controller() != nullptr; }

  // IMatchClientViews.
  void SetHudAndSubviewsActive(bool active) override;
  void SetCountdownTeam(Team team) override;
  void AddCountdownPlayer(const std::string& name, const std::string& clanTag, const std::string& flag,
                          Team team) override;
  void CountDown(std::int64_t startTime) override;
  void HideCountdown() override;
  void SetObjectiveText(const std::string& text) override;
  void SetupConvoy(const std::vector<Ship*>& ships, float startingEta, std::int32_t playersPerTeam, Team ownTeam) override;
  void SetConvoyTimer(float timeLeft) override;
  void OnJetDisabled(std::int32_t jetIndex, Team team, bool willRespawn) override;
  void SetEnhancementsVisible(bool visible) override;
  void SetFlareAmount(std::int32_t amount) override;
  void AppendKillLog(const DeathLogPlayer& cause, const DeathLogPlayer& target, DamageType type) override;
  void SetPlayerQuitMatch(std::int32_t jetIndex) override;
  void UpdatePingAndFps(float ping, float fps) override;
  void UpdateDebugInfo(const MatchDebugInfo& info) override;

 protected:
  void Dismiss() override;
  void InternalSetup() override;
  // Finds the scene's match controller and starts it with this screen as its views.
  virtual void SetupMatchController();
  void QuitGameplay() override;
  bool PauseMatch(bool pause) override;
  void ReturnToMenu() override;
  void HandlePlayerStartRespawn(const DamageSource& source) override;
  void HandlePlayerRespawned() override;

 private:
  void LeaveMatchController();
  bool Online() const;
  const Product* InstantRespawnProduct() const;
  std::int32_t PlayerTier() const;
  void ShowLootbox(const MetagameLootbox& lootbox);

  MatchData* matchData_ = nullptr;
  Ref<MatchControllerClient> matchController_;
  std::shared_ptr<ShipProgressionViewController> shipProgression_;
  std::shared_ptr<DeathLogViewController> deathLog_;
  std::shared_ptr<TimerViewController> timer_;
  std::shared_ptr<RespawnViewController> respawn_;
  std::shared_ptr<ScoreTableViewController> scoreTable_;
  std::shared_ptr<MatchEndViewController> matchEnd_;
  std::shared_ptr<FullMapViewController> fullMap_;
  std::shared_ptr<PingViewController> ping_;
  Ref<TeamComponent> playerTeamComponent_;
  Ref<HealthComponent> playerHealthComponent_;
  Ref<ConsumableSystem> playerConsumableSystem_;
  Ref<IdComponent> playerIdComponent_;
  std::optional<MetagameLootbox> receivedLootbox_;
  std::int64_t countdownStart_ = 0;
  EventToken progressionPressedToken_ = 0, scoreboardClosedToken_ = 0, continueToken_ = 0, instantRespawnToken_ = 0;
  EventToken startedToken_ = 0, endedToken_ = 0, disconnectedToken_ = 0, lootboxToken_ = 0;
  EventToken radarToken_ = 0;
};

}  // namespace cv
