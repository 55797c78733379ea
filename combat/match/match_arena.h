#pragma once
// What the device's and the server's match scenes share: the tuning and
// catalogues they are authored with, gathered in one remote configuration
// collection that the match's configuration documents override, and the
// arena both lay out alike (spawn points, the convoy and its routes), so that
// every device agrees with the server about where things are.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config/remote_config.h"
#include "combat/ai/jet_ai_logic.h"
#include "combat/assembly/jet_factory.h"
#include "combat/convoy/ship.h"
#include "combat/data/ship_data.h"
#include "combat/data/catalogues.h"
#include "combat/data/enhancement_data.h"
#include "combat/data/jet_health_data.h"
#include "combat/jets/gameplay_jet_data.h"
#include "combat/data/gyro_data.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/jets/spawn_point_system.h"
#include "match/flow/match_rules.h"
#include "match/net/clock.h"
#include "get_match_info.pb.h"
#include "platform/math/bezier_path.h"
#include "platform/scene/scene.h"

namespace cv {

// Everything a match scene's components point at; it lives on the scene's
// root object.
class MatchAssets : public Component {
 public:
  MatchAssets();

  Clock clock;
  JetMovementData movement{"PlayerMovementData"};
  BasicMoveData basicMove{"BasicControls"};
  AdvancedMoveData advancedMove{"AdvancedControls"};
  JetWeaponData weapons{"BotWeapons"};
  BulletData bullets{"Bullet"};
  JetHealthData health{"PlayerHealth"};
  FlareData flares{"PlayerFlare"};
  GyroData gyro;
  MissileData missiles{"Missiles"};
  EnhancementData enhancements;
  EnemyBehaviourData behaviour;
  ShipData ships{"Convoys"};
  ScoreData scores;
  AircraftPrefabsCollection prefabs;
  MatchCatalogues catalogue;
  // Every remotely configurable record above, catalogues included.
  RemoteConfigCollection configs;
  std::unique_ptr<GameplayJetDataFactory> dataFactory;
  std::unique_ptr<JetFactory> factory;
  std::vector<std::unique_ptr<BezierPath>> routes;

  // Overrides the records with the match's configuration documents (the text
  // of a JSON object; empty: none). A catalogue left without aircraft is
  // logged and keeps the authored aircraft, so that every jet can be built.
  void LoadConfigs(std::string_view documents);

  // The roster entry's jet data; an aircraft the catalogues do not know (or
  // no entry) gets the default aircraft, logged under `source`.
  std::shared_ptr<GameplayJetData> CreateJetData(const protos::MatchPlayer* entry, std::int32_t jetIndex,
                                                 std::string_view source) const;
};

// The square the radar's map "MatchMap" covers: the whole arena, centred
// on world (x, z) = (CenterX, CenterZ).
struct ArenaMap {
  static constexpr const char* Id = "MatchMap";
  static constexpr float Size = 6000.0f;
  static constexpr float CenterX = 200.0f;
  static constexpr float CenterZ = 500.0f;
};

struct MatchArena {
  SpawnPointSystem* spawnPoints = nullptr;
  std::vector<Ship*> ships;
};

// The default aircraft catalogue both sides are authored with, so that the own
// jet's prediction flies the same aircraft as the server: "aircraft_a"
// (tier 1) and "aircraft_b" (tier 2) over the plain gameplay model.
void AuthorDefaultAircraft(MatchAssets& assets);

// What both sides do before building jets: the authored values (lives, convoy
// time, the default aircraft, then `author`), the match's configuration
// documents over them, the templates (jet model, bullet, missile) and layer
// rules, and the jet factory over the result with every record a jet reads
// (sending through `router`, none offline; the pilots draw from `random`).
void PrepareMatchAssets(MatchAssets& assets, std::int32_t lives, float convoyEta,
                        const std::function<void()>& author, std::string_view documents, Router* router,
                        RandomSource* random = nullptr);

// Lays out the arena of a match with `jetCount` jets: the sea (its top at
// y = 0), spawn points
// (attackers in the south, defenders north, 60 apart) and `shipCount` convoy
// ships, ship s starting at x = 200 s - 100 on the same route everywhere.
// `addShipSync` gives each ship its side's sync system.
MatchArena LayOutArena(Scene& scene, MatchAssets& assets, std::int32_t jetCount, std::int32_t shipCount,
                       const std::function<void(Ship& ship, std::int32_t index)>& addShipSync);

}  // namespace cv
