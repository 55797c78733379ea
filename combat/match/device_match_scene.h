#pragma once
// The device's match scene built in code: the transport to the match server
// with its router, handshake and ping, the tuning and catalogues, the clock,
// spawn points, one jet per roster entry (the own one predicted and
// reconciled, every other replayed from the server, or computer-flown in a
// practice match), the convoy, and the MatchControllerClient over them.
// The arena (spawn points, convoy routes) is laid out as on the server.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "combat/ai/jet_ai_logic.h"
#include "combat/convoy/ship_data.h"
#include "combat/data/catalogues.h"
#include "combat/health/jet_health_data.h"
#include "combat/jets/gameplay_jet_data.h"
#include "combat/jets/jet_factory.h"
#include "combat/jets/jet_tuning_data.h"
#include "combat/match/match_controller_client.h"
#include "match/flow/match_data.h"
#include "match/flow/match_rules.h"
#include "match/net/client.h"
#include "match/net/clock.h"
#include "match/net/match_client.h"
#include "match/net/ping_controller.h"
#include "match/net/router.h"
#include "platform/math/bezier_path.h"
#include "platform/scene/scene.h"

namespace cv {

// The device's connection: polls the transport first each frame, sends what
// the frame queued at its end.
class DeviceMatchNetwork : public Component {
 public:
  explicit DeviceMatchNetwork(ClientSettings settings = {});
  Client& client() { return *client_; }
  Router& router() { return *router_; }
  MatchClient& matchClient() { return *matchClient_; }
  PingController& pingController() { return *ping_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  std::unique_ptr<Client> client_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<MatchClient> matchClient_;
  std::unique_ptr<PingController> ping_;
};

class DeviceMatchAssets : public Component {
 public:
  Clock clock;
  JetMovementData movement{"PlayerMovementData"};
  BasicMoveData basicMove{"BasicControls"};
  AdvancedMoveData advancedMove{"AdvancedControls"};
  JetWeaponData weapons{"BotWeapons"};
  BulletData bullets{"Bullet"};
  JetHealthData health{"PlayerHealth"};
  FlareData flares{"PlayerFlare"};
  EnemyBehaviourData behaviour;
  ShipData ships{"Convoys"};
  Scores scores;
  AircraftPrefabsCollection prefabs;
  MatchCatalogues catalogue;
  std::unique_ptr<GameplayJetDataFactory> dataFactory;
  std::unique_ptr<JetFactory> factory;
  std::vector<std::unique_ptr<BezierPath>> routes;
};

struct DeviceMatchSceneOptions {
  std::int32_t shipCount = 2;
  float convoyEta = 300.0f;  // seconds the convoy needs for its route
  std::int32_t lives = 3;
  bool computerPilotsOwnJet = false;
  ClientSettings client;
  RandomSource* random = nullptr;
  std::function<void(DeviceMatchAssets&)> author;
};

// `matchData` outlives the scene. Jets: one per roster entry; the own one is
// the first entry carrying `playerId` (entry 0 when none does).
MatchControllerClient* BuildDeviceMatchScene(Scene& scene, MatchData& matchData, const std::string& playerId,
                                             const DeviceMatchSceneOptions& options);

}  // namespace cv
