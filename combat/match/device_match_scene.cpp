#include "combat/match/device_match_scene.h"

#include <string>

#include "app/log/logger.h"
#include "combat/ai/jet_ai_system.h"
#include "combat/convoy/follow_path.h"
#include "combat/convoy/ship.h"
#include "combat/convoy/ship_sync.h"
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
      options.config, router);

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

  for (std::int32_t i = 0; i < jetCount; ++i) {
    const protos::MatchPlayer& entry = roster[i];
    JetSpec jetSpec;
    jetSpec.jetIndex = i;
    jetSpec.targetId = i;
    jetSpec.team = entry.attacker() ? Team::Attacker : Team::Defender;
    jetSpec.playerName = entry.name();
    jetSpec.role = online ? JetRole::DeviceRemote : JetRole::OfflineBot;
    jetSpec.data = assets->CreateJetData(&entry, i, "MatchControllerClient");
    GameObject* jet = assets->factory->CreateJet(jetSpec);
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
