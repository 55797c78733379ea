#pragma once
// The server's match scene built in code: the tuning and catalogues it is
// authored with, the clock, spawn points, one jet per roster entry (every
// system a server jet needs, the role's ones switched on by the match
// controller), the convoy, and the MatchControllerServer over them. The
// roster in ServerData must be set before the scene is built.
#include <cstdint>
#include <memory>
#include <vector>

#include "combat/ai/jet_ai_logic.h"
#include "combat/convoy/ship_data.h"
#include "combat/data/catalogues.h"
#include "combat/health/jet_health_data.h"
#include "combat/jets/gameplay_jet_data.h"
#include "combat/jets/jet_factory.h"
#include "combat/jets/jet_tuning_data.h"
#include "combat/match/match_controller_server.h"
#include "match/flow/match_rules.h"
#include "match/net/clock.h"
#include "platform/math/bezier_path.h"
#include "platform/scene/scene.h"

namespace cv {

// Everything the scene's components point at; it lives on the scene's root
// object and so outlives nothing it serves.
class ServerMatchAssets : public Component {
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

struct ServerMatchSceneOptions {
  std::int32_t jetCount = 8;
  std::int32_t shipCount = 2;
  float convoyEta = 300.0f;  // seconds the convoy needs for its route
  std::int32_t lives = 3;
  bool cheatsEnabled = false;
  RandomSource* random = nullptr;  // the pilots' draws; process-wide when unset
  // Tuning and catalogue changes before anything is built (tests, benches).
  std::function<void(ServerMatchAssets&)> author;
};

// A default aircraft catalogue: "aircraft_a" (tier 1) and "aircraft_b"
// (tier 2) over the plain gameplay model.
void AuthorDefaultAircraft(ServerMatchAssets& assets);

MatchControllerServer* BuildServerMatchScene(Scene& scene, const ServerMatchSceneOptions& options);

}  // namespace cv
