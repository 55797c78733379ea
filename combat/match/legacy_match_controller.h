#pragma once
// The earlier, host-based match controller: the match runs on the device.
// It sets up the player's jet, fills every other seat with a computer pilot,
// counts kills, deaths, assists, destroyed parts and ships from the local
// health and ship events, ends the match by the convoy alone and reports the
// player's score. Online, the device with the lowest seat among the online
// players (the host) flies every computer pilot and the others show them as
// remotely driven jets; it has no transport of its own: whoever wires it
// online fills onlinePlayers before Setup and delivers HandleCreateJet,
// HandlePlayerDisconnected and HandleDisconnected.
//
// Start-up: the player's jet from the loadout (its aircraft, consumables
// capped per match, its paint baked), the seats, the convoy parts' systems,
// then a 5-second count-down with the time scale at 0 and the HUD hidden;
// then the HUD, time scale 1 and OnMatchStarted. A step that fails is logged
// with its number and ends the controller with the time scale back at 1.
// A crash (a destruction credited to the jet itself) is a death, no kill.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "combat/data/customization_textures.h"
#include "combat/data/enhancement_data.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/jets/gameplay_jet_data.h"
#include "combat/jets/jet_components.h"
#include "combat/match/match_client_views.h"
#include "combat/match/match_seats.h"
#include "match/flow/damage_source.h"
#include "match/flow/match_data.h"
#include "match/flow/match_rules.h"
#include "platform/core/event.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/scene/game_object.h"

namespace cv {

class HealthComponent;
class JetSystemsController;
class Ship;

// A remote player's jet, as another device announces it.
struct JetCreateArgs {
  std::string Id;  // "J" and the seat
  Vector3 Position;
  Quaternion Rotation;
  std::string PlayerName;
  std::string PlayerCountryCode;
  std::int64_t PlayerXp = 0;
  Team team = Team::None;
  // The jet's loadout (a serialized MatchJetData).
  std::string MatchJetDataJson;
  std::int32_t SpawnIndex = 0;
  std::int32_t Score = 0;
};

class LegacyMatchController : public Component {
 public:
  // Authored with the scene.
  MatchData* matchData = nullptr;
  Ref<JetSystemsController> playerJet;
  std::vector<Ref<Ship>> objectives;
  std::vector<Ref<HealthComponent>> bots;  // one per seat, by seat
  // Makes a remote player's jet (a copy of the remote jet template); null: none.
  std::function<JetSystemsController*()> remoteJetPrefab;
  // Flags a bot may carry.
  std::vector<std::string> flagCollection;
  // The scene's catalogues and tuning: the player's jet data, the caps per
  // match, the score record and the decal and paint-job pictures.
  const AircraftPrefabsCollection* aircraftPrefabsCollection = nullptr;
  const MatchCatalogues* catalogues = nullptr;
  const FlareData* flareData = nullptr;
  const MissileData* missileData = nullptr;
  const EnhancementData* enhancementData = nullptr;
  const ScoreData* scoreData = nullptr;
  const CustomizationTextures* customizationTextures = nullptr;

  // What the player takes into the match, from the metagame caches.
  struct Loadout {
    // The selected aircraft with its upgrades, its selected and active decals
    // and its paint job.
    MatchJetData jet;
    std::vector<std::string> missiles, countermeasures, enhancements;  // the loadouts' ids
    // The amounts the consumables cache holds, for the ids it knows.
    std::map<std::string, std::int32_t, std::less<>> owned;
  };
  struct Collaborators {
    IMatchClientViews* views = nullptr;
    Loadout loadout;
    std::string countryCode;   // the player cache's
    std::string region = "Automatic";  // the gameplay region's name, for analytics
    // The rank's icon (a sprite name) for an experience, and the first rank's.
    std::function<std::string(std::int64_t)> rankIconByXp;
    std::string firstRankIcon;
  };

  // Stores the collaborators, makes a new interaction id and starts the start-up.
  void Setup(Collaborators collaborators);
  // The views go before the controller does: nothing is shown after this.
  void ReleaseViews(const IMatchClientViews* views);
  void ForceSetDone(bool isDone) { done_ = isDone; }

  // Online seats (offline the player's alone, set by Setup).
  std::set<std::int32_t> onlinePlayers;
  std::int32_t InstantRespawns = 0;
  float pingFpsRefreshRate = 1.0f;
  // Seconds of scaled time between status reports.
  static constexpr float StatusPeriod = 20.0f;
  static constexpr std::int64_t CountdownMs = 5000;

  bool Done() const { return done_; }
  bool Running() const { return running_; }
  float TimeLeft() const { return eta_; }
  const std::string& AnalyticsInteractionId() const { return analyticsInteractionId_; }
  bool FirstKill() const { return firstKill_; }

  static Team GetTeam(std::int32_t seat) { return seat % 2 == 0 ? Team::Attacker : Team::Defender; }
  bool IsHost(std::int32_t seat) const { return !onlinePlayers.empty() && *onlinePlayers.begin() == seat; }

  void HandleCreateJet(float timestamp, const JetCreateArgs& args);
  void HandlePlayerDisconnected(std::int32_t playerIndex);
  void HandleDisconnected();
  void DestroyPlayerRemoteMissiles(const std::string&) {}
  void HandleJetDestroyed(HealthComponent* health, const DeathLogPlayer& record, const DamageSource& source);
  void EndMatch(Team winnerTeam);
  JetSystemsController* RemoteJet(const std::string& id) const;

  Event<> OnMatchStarted;
  // Winner, the player's score, 0 and the configured soft-currency reward.
  Event<Team, std::int32_t, std::int32_t, std::int32_t> OnMatchEnded;

 protected:
  void Update() override;
  void OnDisable() override { shipSubscriptions_.Clear(); }
  void OnDestroy() override;

 private:
  bool Online() const { return matchData && matchData->matchType == MatchType::Online; }
  // Runs one start-up step; false (logged, time scale 1, done) when it throws.
  bool Step(int number, const std::function<void()>& step);
  void SetUpSeats();
  void SetUpPlayerJet(JetSystemsController& own);
  // Throws std::invalid_argument for an aircraft or decal the catalogues do not know.
  void FlyJetData(JetSystemsController& jet, const MatchJetData& loadout);
  void SetUpConsumables(JetSystemsController& own);
  void BeginMatch();
  void EnableBot(JetSystemsController& bot, bool isHost);
  void EnableComputerControl(JetSystemsController& jet);
  void Subscribe(JetSystemsController& jet, const DeathLogPlayer& record);
  JetSystemsController* ActiveJet(std::int32_t jetIndex) const;
  std::vector<JetSystemsController*> ActiveJets() const;
  void CheckEnd();
  void Sample(float realDeltaTime);
  void Report(float deltaTime);

  IMatchClientViews noViews_;
  IMatchClientViews* views_ = &noViews_;
  Collaborators collaborators_;
  std::map<std::string, Ref<JetSystemsController>> _remoteJets;
  std::string analyticsInteractionId_;
  bool setUp_ = false;
  bool done_ = false;
  bool running_ = false;
  bool firstKill_ = false;
  std::optional<std::int64_t> countdownEnd_;
  float eta_ = std::numeric_limits<float>::infinity();
  float timeCounter_ = 0.0f;
  std::int32_t frameCounter_ = 0;
  std::vector<float> pingValues_, fpsValues_;
  float untilReport_ = StatusPeriod;
  MatchSubscriptions subscriptions_;
  MatchSubscriptions shipSubscriptions_;
};

}  // namespace cv
