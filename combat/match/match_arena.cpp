/*
 * Prepares the records a match is built from, then lays out its sea, spawn points and ships.
 * Values are layered, with later ones winning: authored defaults, the caller's author function,
 * then the configuration documents; templates and the jet factory come after that. Components and
 * factories are given the addresses of records inside one MatchAssets, so it must stay in place
 * and outlive them. PrepareMatchAssets has to run before CreateJetData, which needs the data
 * factory, and before LayOutArena if the ships are to follow the configured values.
 */
#include "combat/match/match_arena.h"

#include <tuple>

#include "shell/log/logger.h"
#include "combat/assembly/missile_template.h"
#include "combat/convoy/follow_path.h"
#include "combat/health/health_component.h"
#include "combat/jets/targeting.h"
#include "platform/physics/collider_components.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "platform/text/format.h"

namespace cv {

MatchAssets::MatchAssets() {
  // The collection is given the addresses of this object's own members. A record that is not added
  // here is out of reach of the documents in LoadConfigs.
  for (IRemoteConfigurable* record : std::initializer_list<IRemoteConfigurable*>{
           &movement, &basicMove, &advancedMove, &weapons, &bullets, &health, &flares, &enhancements, &behaviour,
           &ships, &scores, &catalogue.aircraftData, &catalogue.decalData, &catalogue.paintJobData})
    configs.Add(record);
  configs.gyroData.Set(&gyro);
}

void MatchAssets::LoadConfigs(std::string_view documents) {
  if (documents.empty()) return;
  // This has to be a copy, taken before loading, because the documents may overwrite the catalogue
  // it is read from.
  const AircraftCatalogue authored = catalogue.aircraftData.RemoteConfig();
  LoadRemoteConfigs(configs, documents);
  // A catalogue with even one configured aircraft stands as it is. Only an empty one is replaced,
  // and then the whole authored record comes back, not just its list.
  if (catalogue.aircraftData.Aircrafts().empty() && !authored.Aircrafts.empty()) {
    Logger::Error("[MatchAssets] The configured aircraft catalogue is empty: the authored aircraft stay");
    catalogue.aircraftData.MutableConfig() = authored;
  }
}

std::shared_ptr<GameplayJetData> MatchAssets::CreateJetData(const protos::MatchPlayer* entry, std::int32_t jetIndex,
                                                            std::string_view source) const {
  if (entry) {
    Upgrades upgrades;
    for (const auto& [part, level] : entry->upgrades()) upgrades[part] = level;
    // A failure for this entry is logged and falls through to the default below, so one bad entry
    // does not cost the player a jet.
    try {
      return dataFactory->CreateGameplayJetData(entry->aircraftid(), upgrades,
                                                {entry->decalids().begin(), entry->decalids().end()},
                                                entry->paintjobid());
    } catch (const std::exception& e) {
      Logger::Error(e, "[{0}] Jet {1} keeps the default aircraft", std::string(source), jetIndex);
    }
  }
  // "aircraft_a" when the catalogue has it, else its first aircraft.
  const std::vector<Aircraft>& aircrafts = catalogue.aircraftData.Aircrafts();
  std::string fallback = "aircraft_a";
  // A catalogue holding only "aircraft_b" gives "aircraft_b". This last attempt is outside the
  // try, so an exception from it reaches the caller.
  if (!catalogue.aircraftData.GetAircraftById(fallback) && !aircrafts.empty()) fallback = aircrafts.front().Id;
  return dataFactory->CreateGameplayJetData(fallback, {}, {}, "");
}

namespace {

// Builds a ship at rest: its follower is disabled and its parts are inactive, and nothing here
// switches them on. Until the follower is enabled, Match::GetWinnerTeam leaves the ship out of its
// travel times.
Ship* MakeShip(MatchAssets& assets, std::int32_t index, const Vector3& start) {
  GameObject* object = GameObject::Create(Format("Ship#{0}", index));
  object->transform()->SetPosition(start);
  auto* ship = object->AddComponent<Ship>();
  ship->data = &assets.ships;
  auto* path = object->AddComponent<FollowPath>();
  path->SetEnabled(false);
  path->shipData = &assets.ships;
  path->clock = &assets.clock;
  // Each ship gets its own route, shifted with its start: from (-100, 0, -500) it runs through
  // (-100, 0, 1000) to (300, 0, 2500). The assets own the route and the follower only points to
  // it; the pointer stays good as the vector grows, since the vector moves just the owning
  // pointers.
  assets.routes.push_back(std::make_unique<BezierPath>(
      BezierPath::ThroughAnchors({start, start + Vector3(0, 0, 1500), start + Vector3(400, 0, 3000)})));
  path->path = assets.routes.back().get();
  ship->followPath = path;
  // The part count is read once, here, so a later change to the ship data adds no parts to this
  // ship.
  for (std::int32_t i = 0; i < assets.ships.PartCount(); ++i) {
    GameObject* partObject = GameObject::Create(Format("Part{0}", i), object->transform());
    // Parts stand 20 apart along the ship, 5 above its origin: three parts sit at z -20, 0 and 20.
    partObject->transform()->SetLocalPosition(Vector3(0.0f, 5.0f, static_cast<float>(i) * 20.0f - 20.0f));
    partObject->SetActive(false);
    auto* part = partObject->AddComponent<ShipPart>();
    part->healthComponent = partObject->AddComponent<HealthComponent>();
    part->index = i;
    auto* targetable = partObject->AddComponent<TargetableComponent>();
    targetable->icon = Icon::Objective;
    ship->parts.emplace_back(part);
  }
  return ship;
}

}  // namespace

MatchArena LayOutArena(Scene& scene, MatchAssets& assets, std::int32_t jetCount, std::int32_t shipCount,
                       const std::function<void(Ship& ship, std::int32_t index)>& addShipSync) {
  MatchArena arena;
  // The sea: a jet that reaches it has crashed, and the computer pilots look
  // out for it (on a device too, or they fly the own jet into it).
  GameObject* water = scene.CreateGameObject("Water");
  water->SetLayer(PhysicsLayer::Water);
  water->transform()->SetPosition(Vector3(0.0f, -5.0f, 0.0f));
  // The box is 10 high and centred at y -5, which puts its top at y 0. It reaches 20000 units each
  // way, far past the spawn points and routes.
  water->AddComponent<BoxCollider>()->SetSize(Vector3(40000.0f, 10.0f, 40000.0f));

  GameObject* spawnObject = scene.CreateGameObject("SpawnPoints");
  arena.spawnPoints = spawnObject->AddComponent<SpawnPointSystem>();
  // Rounds up so that the larger team has a point for each jet: 7 jets give 4 points per side, as
  // 8 do.
  const std::int32_t perSide = (jetCount + 1) / 2;
  for (std::int32_t i = 0; i < perSide; ++i) {
    GameObject* a = GameObject::Create(Format("Attacker{0}", i), spawnObject->transform());
    // Both lines are 300 up and 3000 apart in z, and the defenders are turned half round, so the
    // sides start with opposite headings.
    a->transform()->SetPositionAndRotation(Vector3(static_cast<float>(i) * 60.0f, 300.0f, -1500.0f),
                                           Quaternion::identity());
    arena.spawnPoints->attackerSpawnPoints.emplace_back(a);
    GameObject* d = GameObject::Create(Format("Defender{0}", i), spawnObject->transform());
    d->transform()->SetPositionAndRotation(Vector3(static_cast<float>(i) * 60.0f, 300.0f, 1500.0f),
                                           Quaternion::Euler(0.0f, 180.0f, 0.0f));
    arena.spawnPoints->defenderSpawnPoints.emplace_back(d);
  }
  for (std::int32_t s = 0; s < shipCount; ++s) {
    // The first ship starts at x -100, the second at 100, the third at 300.
    Ship* ship = MakeShip(assets, s, Vector3(static_cast<float>(s) * 200.0f - 100.0f, 0.0f, -500.0f));
    // The callback gets a ship that already has its follower, route and parts; an empty function
    // is skipped.
    if (addShipSync) addShipSync(*ship, s);
    arena.ships.push_back(ship);
  }
  return arena;
}

void AuthorDefaultAircraft(MatchAssets& assets) {
  assets.prefabs.fallbackData = {"fallback", JetFactory::DefaultModelTemplate, ""};
  // Both aircraft below refer to this entry by its identifier, so "jet_model" must stay the same
  // in both places.
  assets.prefabs.aircraftPrefabs.push_back({"jet_model", JetFactory::DefaultModelTemplate, ""});
  // The two differ only in id, tier and durability; all other values set here are shared.
  for (auto [id, tier, durability] : {std::tuple{"aircraft_a", 1, 100.0f}, std::tuple{"aircraft_b", 2, 160.0f}}) {
    Aircraft aircraft;
    aircraft.Id = id;
    aircraft.Tier = tier;
    aircraft.PrefabIdentifier = "jet_model";
    aircraft.BaseAttributes.Durability = durability;
    aircraft.BaseAttributes.Speed = 3000.0f;  // a top speed near 370 units per second
    aircraft.BaseAttributes.Maneuverability = 1.0f;
    aircraft.BaseAttributes.FirePower = 1.0f;
    assets.catalogue.aircraftData.Add(aircraft);
  }
}

void PrepareMatchAssets(MatchAssets& assets, std::int32_t lives, float convoyEta,
                        const std::function<void()>& author, std::string_view documents, Router* router,
                        RandomSource* random) {
  assets.health.MutableConfig().Lives = lives;
  assets.ships.MutableConfig().StartingEta = convoyEta;
  assets.weapons.bulletPrefab = JetFactory::DefaultBulletTemplate;
  assets.weapons.missilePrefab = MissileTemplate::DefaultName;
  AuthorDefaultAircraft(assets);
  // Runs after the defaults, so it can change or extend them, and before the documents, which can
  // still override what it sets in the registered records.
  if (author) author();
  assets.LoadConfigs(documents);
  assets.prefabs.Initialize();
  JetFactory::RegisterTemplates(&assets.bullets);
  MissileTemplate::Register(MissileTemplate::DefaultName, &assets.flares, nullptr, {}, &assets.missiles);
  // Without a current physics world only the layer rules are skipped; the factories are still
  // built.
  if (Physics* physics = Physics::Current()) {
    JetFactory::ConfigureLayers(*physics);
    MissileTemplate::ConfigureLayers(*physics);
    // The lag-compensation echoes are for bullets only: a jet flying through
    // its own or another jet's echo has not crashed.
    physics->IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Plane);
    physics->IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Echo);
    physics->IgnoreLayerCollision(PhysicsLayer::Echo, PhysicsLayer::Default);
    // A bullet strikes only jets and their echoes (BulletMovementSystem's
    // masks) and flies on through the sea, where most that miss end: the
    // world need not test those pairs each tick.
    physics->IgnoreLayerCollision(PhysicsLayer::Bullet, PhysicsLayer::Water);
  }
  assets.dataFactory = std::make_unique<GameplayJetDataFactory>(assets.prefabs, assets.catalogue);
  JetAssemblyContext context;
  context.clock = &assets.clock;
  context.router = router;
  context.jetMovementData = &assets.movement;
  context.basicMoveData = &assets.basicMove;
  context.advancedMoveData = &assets.advancedMove;
  context.jetWeaponData = &assets.weapons;
  context.bulletData = &assets.bullets;
  // Lives is passed as a number while the records around it are passed by address. It must
  // therefore be read after LoadConfigs: with 3 authored and 5 configured, jets get 5, but a
  // change made after this line does not reach the context.
  context.lives = assets.health.Lives();
  context.combat.missileData = &assets.missiles;
  context.combat.flareData = &assets.flares;
  context.combat.jetHealthData = &assets.health;
  context.combat.enhancementData = &assets.enhancements;
  context.enemyBehaviourData = &assets.behaviour;
  context.random = random;
  assets.factory = std::make_unique<JetFactory>(context);
}

}  // namespace cv
