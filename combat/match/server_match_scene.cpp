#include "combat/match/server_match_scene.h"

#include <string>

#include "combat/ai/jet_ai_system.h"
#include "combat/convoy/ship.h"
#include "combat/health/consumable_system.h"
#include "combat/health/health_component.h"
#include "combat/health/jet_health_system.h"
#include "combat/jets/spawn_point_system.h"
#include "combat/match/score_component.h"
#include "combat/sync/replication_roles.h"
#include "match/server/server_data.h"
#include "platform/physics/collider_components.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "platform/text/format.h"

namespace cv {

namespace {

// Systems added after the jet's first Setup join its systems here.
void JoinNewSystems(JetSystemsController& controller) {
  for (JetSystem* system : controller.gameObject()->GetComponents<JetSystem>()) {
    bool known = false;
    for (JetSystem* s : controller.jetSystems) known = known || s == system;
    if (known) continue;
    controller.jetSystems.push_back(system);
    system->Initialize(controller.GetAircraftVisualsController(), controller.GetGameplayJetData());
    system->SystemSetup();
  }
}

Ship* MakeShip(ServerMatchAssets& assets, std::int32_t index, const Vector3& start) {
  GameObject* object = GameObject::Create(Format("Ship#{0}", index));
  object->transform()->SetPosition(start);
  auto* ship = object->AddComponent<Ship>();
  ship->data = &assets.ships;
  auto* path = object->AddComponent<FollowPath>();
  path->SetEnabled(false);
  path->shipData = &assets.ships;
  path->clock = &assets.clock;
  assets.routes.push_back(std::make_unique<BezierPath>(
      BezierPath::ThroughAnchors({start, start + Vector3(0, 0, 1500), start + Vector3(400, 0, 3000)})));
  path->path = assets.routes.back().get();
  ship->followPath = path;
  for (std::int32_t i = 0; i < assets.ships.PartCount(); ++i) {
    GameObject* partObject = GameObject::Create(Format("Part{0}", i), object->transform());
    partObject->transform()->SetLocalPosition(Vector3(0.0f, 5.0f, static_cast<float>(i) * 20.0f - 20.0f));
    partObject->SetActive(false);
    auto* part = partObject->AddComponent<ShipPart>();
    part->healthComponent = partObject->AddComponent<HealthComponent>();
    part->index = i;
    auto* targetable = partObject->AddComponent<TargetableComponent>();
    targetable->icon = Icon::Objective;
    ship->parts.emplace_back(part);
  }
  auto* sync = object->AddComponent<ShipSyncSystem>();
  sync->id = index;
  sync->ship = ship;
  sync->SetEnabled(false);
  return ship;
}

}  // namespace

void AuthorDefaultAircraft(ServerMatchAssets& assets) {
  assets.prefabs.fallbackData = {"fallback", JetFactory::DefaultModelTemplate, ""};
  assets.prefabs.aircraftPrefabs.push_back({"jet_model", JetFactory::DefaultModelTemplate, ""});
  for (auto [id, tier, durability] : {std::tuple{"aircraft_a", 1, 100.0f}, std::tuple{"aircraft_b", 2, 160.0f}}) {
    Aircraft aircraft;
    aircraft.Id = id;
    aircraft.Tier = tier;
    aircraft.PrefabIdentifier = "jet_model";
    aircraft.Attributes.Durability = durability;
    aircraft.Attributes.Speed = 3000.0f;  // a top speed near 370 units per second
    aircraft.Attributes.Maneuverability = 1.0f;
    aircraft.Attributes.FirePower = 1.0f;
    assets.catalogue.aircraftData.Add(aircraft);
  }
}

MatchControllerServer* BuildServerMatchScene(Scene& scene, const ServerMatchSceneOptions& options) {
  GameObject* root = scene.CreateGameObject("MatchController");
  auto* assets = root->AddComponent<ServerMatchAssets>();
  assets->health.MutableConfig().Lives = options.lives;
  assets->ships.MutableConfig().StartingEta = options.convoyEta;
  assets->weapons.bulletPrefab = JetFactory::DefaultBulletTemplate;
  AuthorDefaultAircraft(*assets);
  if (options.author) options.author(*assets);
  assets->prefabs.Initialize();
  JetFactory::RegisterTemplates(&assets->bullets);
  if (Physics* physics = Physics::Current()) {
    JetFactory::ConfigureLayers(*physics);
    // The lag-compensation echoes are for bullets only: a jet flying through
    // its own or another jet's echo has not crashed.
    physics->IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Plane);
    physics->IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Echo);
    physics->IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Default);
  }
  assets->dataFactory = std::make_unique<GameplayJetDataFactory>(assets->prefabs, assets->catalogue);
  JetAssemblyContext context;
  context.clock = &assets->clock;
  context.router = ServerData::router;
  context.jetMovementData = &assets->movement;
  context.basicMoveData = &assets->basicMove;
  context.advancedMoveData = &assets->advancedMove;
  context.jetWeaponData = &assets->weapons;
  context.bulletData = &assets->bullets;
  context.lives = options.lives;
  assets->factory = std::make_unique<JetFactory>(context);

  // The sea: a jet that reaches it has crashed.
  GameObject* water = scene.CreateGameObject("Water");
  water->SetLayer(PhysicsLayer::Water);
  water->transform()->SetPosition(Vector3(0.0f, -5.0f, 0.0f));
  water->AddComponent<BoxCollider>()->SetSize(Vector3(40000.0f, 10.0f, 40000.0f));

  // Spawn points: attackers in the south, defenders north, 60 apart.
  GameObject* spawnObject = scene.CreateGameObject("SpawnPoints");
  auto* spawn = spawnObject->AddComponent<SpawnPointSystem>();
  const std::int32_t perSide = (options.jetCount + 1) / 2;
  for (std::int32_t i = 0; i < perSide; ++i) {
    GameObject* a = GameObject::Create(Format("Attacker{0}", i), spawnObject->transform());
    a->transform()->SetPositionAndRotation(Vector3(static_cast<float>(i) * 60.0f, 300.0f, -1500.0f),
                                           Quaternion::identity());
    spawn->attackerSpawnPoints.emplace_back(a);
    GameObject* d = GameObject::Create(Format("Defender{0}", i), spawnObject->transform());
    d->transform()->SetPositionAndRotation(Vector3(static_cast<float>(i) * 60.0f, 300.0f, 1500.0f),
                                           Quaternion::Euler(0.0f, 180.0f, 0.0f));
    spawn->defenderSpawnPoints.emplace_back(d);
  }

  auto* controller = root->AddComponent<MatchControllerServer>();
  controller->SetEnabled(false);
  controller->aircraftData = &assets->catalogue.aircraftData;
  controller->gameplayJetDataFactory = assets->dataFactory.get();
  controller->jetHealthData = &assets->health;
  controller->playerFlareData = &assets->flares;
  controller->scores = &assets->scores;
  controller->clock = &assets->clock;
  controller->spawnPointSystem = spawn;
  controller->cheatsEnabled = options.cheatsEnabled;

  const auto& roster = ServerData::matchInfo.players();
  for (std::int32_t i = 0; i < options.jetCount; ++i) {
    JetSpec spec;
    spec.jetIndex = i;
    spec.targetId = i;
    spec.role = JetRole::ServerBot;
    if (i < roster.size()) {
      const protos::MatchPlayer& entry = roster[i];
      spec.team = entry.attacker() ? Team::Attacker : Team::Defender;
      spec.playerName = entry.name();
      Upgrades upgrades;
      for (const auto& [part, level] : entry.upgrades()) upgrades[part] = level;
      try {
        spec.data = assets->dataFactory->CreateGameplayJetData(
            entry.aircraftid(), upgrades, {entry.decalids().begin(), entry.decalids().end()}, entry.paintjobid());
      } catch (const std::exception& e) {
        Logger::Error(e, "[MatchControllerServer] Jet {0} keeps the default aircraft", i);
      }
    }
    if (!spec.data) spec.data = assets->dataFactory->CreateGameplayJetData("aircraft_a", {}, {}, "");
    GameObject* jet = assets->factory->CreateJet(spec);
    jet->AddComponent<ScoreComponent>();
    auto* healthSystem = jet->AddComponent<JetHealthSystem>();
    healthSystem->jetHealthData = &assets->health;
    healthSystem->SetEnabled(false);
    jet->AddComponent<ConsumableSystem>();
    AddReplicationSystems(*jet, &assets->clock, i);
    AttachJetAI(*jet, &assets->weapons, &assets->behaviour, options.random);
    auto* systems = jet->GetComponent<JetSystemsController>();
    JoinNewSystems(*systems);
    // Roles are the controller's at the start: everything off until then.
    JetFactory::ApplyRole(*jet, JetRole::ServerPlayer, nullptr, -1);
    controller->jets.emplace_back(systems);
  }

  for (std::int32_t s = 0; s < options.shipCount; ++s)
    controller->ships.emplace_back(MakeShip(*assets, s, Vector3(static_cast<float>(s) * 200.0f - 100.0f, 0.0f, -500.0f)));

  controller->SetEnabled(true);
  return controller;
}

}  // namespace cv
