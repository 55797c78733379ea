/*
 * Puts together the match scene that a device plays in. BuildDeviceMatchScene makes the network
 * object, the assets with camera and sea, then the jets and the ships, and hands them to one
 * controller. The order counts: the assets set up the factory that makes the jets, the camera
 * exists before the jet that takes it, and the controller stays disabled until its fields are
 * filled. An offline match goes the same way with a null router and other jet roles.
 */
#include "combat/match/device_match_scene.h"

#include <string>

#include "shell/log/logger.h"
#include "combat/assembly/device_jet_model.h"
#include "combat/convoy/ship.h"
#include "combat/visuals/scene_effects.h"
#include "combat/convoy/ship_sync.h"
#include "combat/health/jet_health_system.h"
#include "combat/jets/radar_entity.h"
#include "combat/match/score_component.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "platform/scene/time.h"
#include "platform/text/format.h"

namespace cv {

// Gives an object its radar mark. The pins text is the start of two sprite names, of which
// RadarEntity picks one by the viewer's team. A null team means a ship, whose side is then fixed.
RadarEntity* AddRadarEntity(GameObject& object, TeamComponent* team, const std::string& pins, bool directional,
                            bool follow) {
  auto* entity = object.AddComponent<RadarEntity>();
  entity->teamComponent = team;
  if (!team) entity->authoredTeam = Team::Defender;  // the convoy is the defenders'
  entity->allySprite = Sprite::Create(pins + "_ally", 32, 32);
  entity->enemySprite = Sprite::Create(pins + "_enemy", 32, 32);
  entity->directional = directional;
  entity->follow = follow;
  entity->scale = directional ? 0.5f : 0.6f;
  // An object with a JetHealthSystem is linked here; for a ship the caller stores the returned
  // entity.
  if (auto* health = object.GetComponent<JetHealthSystem>()) health->radarEntity = entity;
  return entity;
}

// Each part takes raw pointers to those made before it. Members are initialised in the order the
// class declares them, so client_ has to stand before router_, and both before matchClient_ and
// ping_.
DeviceMatchNetwork::DeviceMatchNetwork(ClientSettings settings)
    : client_(std::make_unique<Client>(settings)),
      router_(std::make_unique<Router>(client_.get())),
      matchClient_(std::make_unique<MatchClient>(client_.get(), router_.get())),
      ping_(std::make_unique<PingController>(router_.get())) {}

// From the transport upwards, since each part is built on the one before. The ping controller is
// left out, so its updates wait until it is enabled separately.
void DeviceMatchNetwork::OnEnable() {
  client_->OnEnable();
  router_->OnEnable();
  matchClient_->OnEnable();
}

// The reverse of OnEnable, with the ping first, so no part is still on when the one it uses is
// switched off.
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

// Points into the collection itself, fallback first, so that a change made through a pointer
// lasts. The pointers should not be kept once aircraftPrefabs changes size.
std::vector<AircraftPrefabData*> AllPrefabs(AircraftPrefabsCollection& prefabs) {
  std::vector<AircraftPrefabData*> out{&prefabs.fallbackData};
  for (AircraftPrefabData& p : prefabs.aircraftPrefabs) out.push_back(&p);
  return out;
}

// Where a player out of lives watches from: high over the convoy's route,
// one view for everyone and one over each side's half, panning slowly.
void AddSpectatorViewpoints(Scene& scene) {
  GameObject* root = scene.CreateGameObject("SpectatorViews");
  struct View {
    const char* name;
    Team team;
    Vector3 at;
  };
  for (const View& v : {View{"Overview", Team::None, {0, 900, -2400}}, View{"AttackerView", Team::Attacker, {-1800, 700, -1800}},
                        View{"DefenderView", Team::Defender, {1800, 700, 1800}}}) {
    GameObject* pan = GameObject::Create(v.name, root->transform());
    pan->AddComponent<DeadCameraSystem>();
    GameObject* point = GameObject::Create("CameraPosition", pan->transform());
    // The position has to be set before LookAt, which works out the direction from it.
    point->transform()->SetPosition(v.at);
    point->transform()->LookAt({0, 0, -500});
    auto* dead = pan->AddComponent<DeadCameraComponent>();
    dead->CameraPosition = point->transform();
    if (v.team != Team::None) {
      auto* team = pan->AddComponent<TeamComponent>();
      team->team = v.team;
      dead->TeamComponent = team;
    }
  }
}

}  // namespace

void AddMatchCameraAndSea(Scene& scene, DeviceMatchAssets& assets) {
  GameObject* eye = scene.CreateGameObject("MatchCamera");
  auto* camera = eye->AddComponent<Camera>();
  camera->isMainCamera = true;
  camera->clearFlags = CameraClearFlags::Skybox;
  camera->nearClipPlane = 0.5f;
  camera->farClipPlane = 40000.0f;
  eye->AddComponent<MainCameraComponent>();
  assets.matchCamera = camera;
  GameObject* sea = scene.CreateGameObject("Sea");
  sea->AddComponent<WaterSystem>();
  assets.sea = sea;
}

// Prepares what the jets need before the first is made. The presentation callback captures its
// values by copy, as it runs after this function has returned; the assets component it points to
// must still exist then.
DeviceMatchAssets* AddDeviceMatchAssets(Scene& scene, GameObject& root, const DeviceMatchSceneOptions& options,
                                        Router* router, std::int32_t ownJetIndex) {
  auto* assets = root.AddComponent<DeviceMatchAssets>();
  // The callback passed here captures by reference, so it must run before this call returns.
  PrepareMatchAssets(
      *assets, options.lives, options.convoyEta,
      [&] {
        assets->configs.explosionEffectData.Set(&assets->explosions);
        assets->configs.playerCameraData.Set(&assets->camera);
        // The device draws the plain model's richer sibling.
        for (AircraftPrefabData* prefab : AllPrefabs(assets->prefabs))
          if (prefab->gameplayPrefab == JetFactory::DefaultModelTemplate) prefab->gameplayPrefab = DeviceJetModel::Template;
        // Runs last in the callback, so the caller can override the values set above.
        if (options.author) options.author(*assets);
      },
      options.config, router, options.random);
  // Prefabs may now name the device template, so it is registered before a jet can ask for it.
  DeviceJetModel::Register(assets->explosions);
  // Each aircraft in the colours of its model slot, as the hangar shows it.
  DeviceJetModel::UseMatchModels(assets->prefabs, assets->catalogue.aircraftData);

  // Before the jets: the own jet's chase camera takes the match camera.
  AddMatchCameraAndSea(scene, *assets);
  AddSpectatorViewpoints(scene);
  assets->factory->SetPresentation([assets, ownJetIndex](GameObject& jet, const JetSpec& spec) {
    DeviceJetModel::AddPresentation(jet, spec.jetIndex == ownJetIndex, &assets->explosions, &assets->camera,
                                    assets->matchCamera.Get());
  });
  return assets;
}

// The returned controller keeps only a pointer to matchData, which must outlive it.
MatchControllerClient* BuildDeviceMatchScene(Scene& scene, MatchData& matchData, const std::string& playerId,
                                             const DeviceMatchSceneOptions& options) {
  const bool online = matchData.matchType == MatchType::Online;
  GameObject* root = scene.CreateGameObject("MatchController");
  // First, so that the transport polls before anything else runs each frame.
  auto* network = root->AddComponent<DeviceMatchNetwork>(options.client);
  Router* router = online ? &network->router() : nullptr;
  const std::int32_t own = MatchControllerClient::FindPlayerIndex(matchData.matchInfo, playerId);
  auto* assets = AddDeviceMatchAssets(scene, *root, options, router, own);

  // Online the other jets and the convoy are drawn 16 ticks in the past and
  // the own jet 12 ahead of the server: their contacts here are no crashes.
  // The server, where every jet is at the same time, finds the real ones
  // and tells of them as damage.
  if (Physics* physics = Physics::Current(); physics && online) {
    physics->IgnoreLayerCollision(PhysicsLayer::Plane, PhysicsLayer::Plane);
    physics->IgnoreLayerCollision(PhysicsLayer::Plane, PhysicsLayer::Default);
  }

  const auto& roster = matchData.matchInfo.players();
  const std::int32_t jetCount = roster.size();
  auto* controller = root->AddComponent<MatchControllerClient>();
  // Off while it is being filled in, so that it cannot start with empty fields; the last step
  // turns it on.
  controller->SetEnabled(false);
  controller->jetHealthData = &assets->health;
  controller->matchData = &matchData;
  controller->shipData = &assets->ships;
  controller->playerFlareData = &assets->flares;
  controller->scores = &assets->scores.RemoteConfig();
  controller->clock = &assets->clock;
  controller->router = router;
  controller->pingController = &network->pingController();
  controller->matchClient = &network->matchClient();
  controller->computerPilotsOwnJet = options.computerPilotsOwnJet;

  controller->customizationTextures = &assets->customization;

  for (std::int32_t i = 0; i < jetCount; ++i) {
    const protos::MatchPlayer& entry = roster[i];
    JetSpec jetSpec;
    // The roster position serves as both ids. With four players the jets have 0 to 3, so no two
    // clash in the target pool.
    jetSpec.jetIndex = i;
    jetSpec.targetId = i;
    jetSpec.team = entry.attacker() ? Team::Attacker : Team::Defender;
    jetSpec.playerName = entry.name();
    if (i == own) jetSpec.role = online ? JetRole::DevicePlayer : JetRole::OfflinePlayer;
    else jetSpec.role = online ? JetRole::DeviceRemote : JetRole::OfflineBot;
    jetSpec.data = assets->CreateJetData(&entry, i, "MatchControllerClient");
    GameObject* jet = assets->factory->CreateJet(jetSpec);
    jet->AddComponent<ScoreComponent>();
    // The own jet is the radar's arrow: its pin does not steer the zoom.
    AddRadarEntity(*jet, jet->GetComponent<TeamComponent>(), "hud_pin_jet", true, i != own);
    // Holds the own jet as well, despite the name, so that a position in the list equals the
    // roster index. The playerJet lookup below relies on it.
    controller->remoteJets.emplace_back(jet->GetComponent<JetSystemsController>());
  }
  if (own < jetCount) controller->playerJet = controller->remoteJets[static_cast<std::size_t>(own)];

  MatchArena arena = LayOutArena(scene, *assets, jetCount, options.shipCount, [router](Ship& ship, std::int32_t s) {
    auto* remote = ship.gameObject()->AddComponent<ShipRemoteSystem>();
    // Disabled before its id, ship and router are set; nothing in this function enables it again.
    remote->SetEnabled(false);
    remote->id = s;
    remote->ship = &ship;
    remote->router = router;
    ship.radarEntity = AddRadarEntity(*ship.gameObject(), nullptr, "hud_pin_ship", false, true);
  });
  controller->spawnPointSystem = arena.spawnPoints;
  for (Ship* ship : arena.ships) controller->ships.emplace_back(ship);

  controller->SetEnabled(true);
  return controller;
}

}  // namespace cv
