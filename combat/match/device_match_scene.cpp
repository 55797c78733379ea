#include "combat/match/device_match_scene.h"

#include <string>

#include "app/log/logger.h"
#include "combat/convoy/ship.h"
#include "combat/convoy/ship_sync.h"
#include "combat/match/score_component.h"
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

MatchControllerClient* BuildDeviceMatchScene(Scene& scene, MatchData& matchData, const std::string& playerId,
                                             const DeviceMatchSceneOptions& options) {
  const bool online = matchData.matchType == MatchType::Online;
  GameObject* root = scene.CreateGameObject("MatchController");
  // First, so that the transport polls before anything else runs each frame.
  auto* network = root->AddComponent<DeviceMatchNetwork>(options.client);
  Router* router = online ? &network->router() : nullptr;
  auto* assets = root->AddComponent<DeviceMatchAssets>();
  PrepareMatchAssets(
      *assets, options.lives, options.convoyEta,
      [&] {
        if (options.author) options.author(*assets);
      },
      options.config, router, options.random);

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

  const std::int32_t own = MatchControllerClient::FindPlayerIndex(matchData.matchInfo, playerId);
  for (std::int32_t i = 0; i < jetCount; ++i) {
    const protos::MatchPlayer& entry = roster[i];
    JetSpec jetSpec;
    jetSpec.jetIndex = i;
    jetSpec.targetId = i;
    jetSpec.team = entry.attacker() ? Team::Attacker : Team::Defender;
    jetSpec.playerName = entry.name();
    if (i == own) jetSpec.role = online ? JetRole::DevicePlayer : JetRole::OfflinePlayer;
    else jetSpec.role = online ? JetRole::DeviceRemote : JetRole::OfflineBot;
    jetSpec.data = assets->CreateJetData(&entry, i, "MatchControllerClient");
    GameObject* jet = assets->factory->CreateJet(jetSpec);
    jet->AddComponent<ScoreComponent>();
    controller->remoteJets.emplace_back(jet->GetComponent<JetSystemsController>());
  }
  if (own < jetCount) controller->playerJet = controller->remoteJets[static_cast<std::size_t>(own)];

  MatchArena arena = LayOutArena(scene, *assets, jetCount, options.shipCount, [router](Ship& ship, std::int32_t s) {
    auto* remote = ship.gameObject()->AddComponent<ShipRemoteSystem>();
    remote->SetEnabled(false);
    remote->id = s;
    remote->ship = &ship;
    remote->router = router;
  });
  controller->spawnPointSystem = arena.spawnPoints;
  for (Ship* ship : arena.ships) controller->ships.emplace_back(ship);

  controller->SetEnabled(true);
  return controller;
}

}  // namespace cv
