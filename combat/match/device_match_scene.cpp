#include "combat/match/device_match_scene.h"

#include <string>
#include <tuple>

#include "app/log/logger.h"
#include "combat/ai/jet_ai_system.h"
#include "combat/convoy/follow_path.h"
#include "combat/convoy/ship.h"
#include "combat/health/consumable_system.h"
#include "combat/health/health_component.h"
#include "combat/health/jet_health_system.h"
#include "combat/jets/spawn_point_system.h"
#include "combat/jets/targeting.h"
#include "combat/match/score_component.h"
#include "combat/sync/jet_rollback.h"
#include "combat/sync/replication_roles.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "platform/scene/time.h"
#include "platform/text/format.h"

namespace cv {

DeviceMatchNetwork::DeviceMatchNetwork(ClientSettings settings)
    : client_(std::make_unique<Client>(settings)),
      router_(std::make_unique<Router>(client_.get())),
      matchClient_(std::make_unique<MatchClient>(client_.get(), router_.get())),
      ping_(std::make_unique<PingController>(router_.get())) {}

void DeviceMatchNetwork::OnEnable() {
  client_->OnEnable();
  router_->OnEnable();
  matchClient_->OnEnable();
}

void DeviceMatchNetwork::OnDisable() {
  ping_->OnDisable();
  matchClient_->OnDisable();
  router_->OnDisable();
  client_->OnDisable();
}

void DeviceMatchNetwork::Update() {
  client_->Update();
  if (ping_->IsEnabled()) ping_->Update(Time::deltaTime());
}

void DeviceMatchNetwork::LateUpdate() { client_->LateUpdate(); }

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

// The same convoy as the server's: ship s starts at x = 200 s - 100 and sails
// the same route, so that its progress agrees on every machine.
Ship* MakeShip(DeviceMatchAssets& assets, Router* router, std::int32_t index, const Vector3& start) {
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
  auto* remote = object->AddComponent<ShipRemoteSystem>();
  remote->SetEnabled(false);
  remote->id = index;
  remote->ship = ship;
  remote->router = router;
  return ship;
}

void AuthorAircraft(DeviceMatchAssets& assets) {
  assets.prefabs.fallbackData = {"fallback", JetFactory::DefaultModelTemplate, ""};
  assets.prefabs.aircraftPrefabs.push_back({"jet_model", JetFactory::DefaultModelTemplate, ""});
  for (auto [id, tier, durability] : {std::tuple{"aircraft_a", 1, 100.0f}, std::tuple{"aircraft_b", 2, 160.0f}}) {
    Aircraft aircraft;
    aircraft.Id = id;
    aircraft.Tier = tier;
    aircraft.PrefabIdentifier = "jet_model";
    aircraft.Attributes.Durability = durability;
    aircraft.Attributes.Speed = 300.0f;
    aircraft.Attributes.Maneuverability = 1.0f;
    aircraft.Attributes.FirePower = 1.0f;
    assets.catalogue.aircraftData.Add(aircraft);
  }
}

}  // namespace

MatchControllerClient* BuildDeviceMatchScene(Scene& scene, MatchData& matchData, const std::string& playerId,
                                             const DeviceMatchSceneOptions& options) {
  const bool online = matchData.matchType == MatchType::Online;
  GameObject* root = scene.CreateGameObject("MatchController");
  // First, so that the transport polls before anything else runs each frame.
  auto* network = root->AddComponent<DeviceMatchNetwork>(options.client);
  Router* router = online ? &network->router() : nullptr;
  auto* assets = root->AddComponent<DeviceMatchAssets>();
  assets->health.MutableConfig().Lives = options.lives;
  assets->ships.MutableConfig().StartingEta = options.convoyEta;
  assets->weapons.bulletPrefab = JetFactory::DefaultBulletTemplate;
  AuthorAircraft(*assets);
  if (options.author) options.author(*assets);
  assets->prefabs.Initialize();
  JetFactory::RegisterTemplates(&assets->bullets);
  if (Physics* physics = Physics::Current()) {
    JetFactory::ConfigureLayers(*physics);
    physics->IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Plane);
    physics->IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Echo);
    physics->IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Default);
  }
  assets->dataFactory = std::make_unique<GameplayJetDataFactory>(assets->prefabs, assets->catalogue);
  JetAssemblyContext context;
  context.clock = &assets->clock;
  context.router = router;
  context.jetMovementData = &assets->movement;
  context.basicMoveData = &assets->basicMove;
  context.advancedMoveData = &assets->advancedMove;
  context.jetWeaponData = &assets->weapons;
  context.bulletData = &assets->bullets;
  context.lives = options.lives;
  assets->factory = std::make_unique<JetFactory>(context);

  const auto& roster = matchData.matchInfo.players();
  const std::int32_t jetCount = roster.size();
  GameObject* spawnObject = scene.CreateGameObject("SpawnPoints");
  auto* spawn = spawnObject->AddComponent<SpawnPointSystem>();
  const std::int32_t perSide = (jetCount + 1) / 2;
  for (std::int32_t i = 0; i < perSide; ++i) {
    GameObject* a = GameObject::Create(Format("Attacker{0}", i), spawnObject->transform());
    a->transform()->SetPositionAndRotation(Vector3(static_cast<float>(i) * 60.0f, 300.0f, -1500.0f), Quaternion::identity());
    spawn->attackerSpawnPoints.emplace_back(a);
    GameObject* d = GameObject::Create(Format("Defender{0}", i), spawnObject->transform());
    d->transform()->SetPositionAndRotation(Vector3(static_cast<float>(i) * 60.0f, 300.0f, 1500.0f),
                                           Quaternion::Euler(0.0f, 180.0f, 0.0f));
    spawn->defenderSpawnPoints.emplace_back(d);
  }

  auto* controller = root->AddComponent<MatchControllerClient>();
  controller->SetEnabled(false);
  controller->jetHealthData = &assets->health;
  controller->matchData = &matchData;
  controller->shipData = &assets->ships;
  controller->playerFlareData = &assets->flares;
  controller->scores = &assets->scores;
  controller->clock = &assets->clock;
  controller->router = router;
  controller->pingController = &network->pingController();
  controller->matchClient = &network->matchClient();
  controller->spawnPointSystem = spawn;
  controller->computerPilotsOwnJet = options.computerPilotsOwnJet;

  for (std::int32_t i = 0; i < jetCount; ++i) {
    const protos::MatchPlayer& entry = roster[i];
    JetSpec spec;
    spec.jetIndex = i;
    spec.targetId = i;
    spec.team = entry.attacker() ? Team::Attacker : Team::Defender;
    spec.playerName = entry.name();
    spec.role = online ? JetRole::DeviceRemote : JetRole::OfflineBot;
    Upgrades upgrades;
    for (const auto& [part, level] : entry.upgrades()) upgrades[part] = level;
    try {
      spec.data = assets->dataFactory->CreateGameplayJetData(entry.aircraftid(), upgrades,
                                                             {entry.decalids().begin(), entry.decalids().end()},
                                                             entry.paintjobid());
    } catch (const std::exception& e) {
      Logger::Error(e, "[MatchControllerClient] Jet {0} keeps the default aircraft", i);
    }
    if (!spec.data) spec.data = assets->dataFactory->CreateGameplayJetData("aircraft_a", {}, {}, "");
    GameObject* jet = assets->factory->CreateJet(spec);
    jet->AddComponent<ScoreComponent>();
    auto* healthSystem = jet->AddComponent<JetHealthSystem>();
    healthSystem->jetHealthData = &assets->health;
    healthSystem->SetEnabled(false);
    jet->AddComponent<ConsumableSystem>();
    AddReplicationSystems(*jet, &assets->clock, i);
    auto* rollback = jet->AddComponent<JetRollbackSystem>();
    rollback->SetEnabled(false);
    rollback->clock = &assets->clock;
    rollback->router = router;
    AttachJetAI(*jet, &assets->weapons, &assets->behaviour, options.random);
    auto* systems = jet->GetComponent<JetSystemsController>();
    JoinNewSystems(*systems);
    controller->remoteJets.emplace_back(systems);
  }
  const std::int32_t own = MatchControllerClient::FindPlayerIndex(matchData.matchInfo, playerId);
  if (own < jetCount) {
    controller->playerJet = controller->remoteJets[static_cast<std::size_t>(own)];
    controller->playerJet->gameObject()->AddComponent<PlayerJetComponent>();
  }

  for (std::int32_t s = 0; s < options.shipCount; ++s)
    controller->ships.emplace_back(
        MakeShip(*assets, router, s, Vector3(static_cast<float>(s) * 200.0f - 100.0f, 0.0f, -500.0f)));

  controller->SetEnabled(true);
  return controller;
}

}  // namespace cv
