/*
 * Puts the match server's components on one object and wires them together by plain pointers. Each
 * replaceable part comes from the options when they supply it and from the environment otherwise.
 * Registration stores this as a builder that runs when the server scene is loaded.
 */
#include "match/server/server_scenes.h"

#include "match/server/environment.h"
#include "match/server/server_network.h"
#include "platform/scene/game_object.h"

namespace cv {

ServerSceneOptions ServerSceneOptions::FromEnvironment() {
  // Only the port is read here; the other fields keep their defaults, such as a start delay of
  // 3000.
  ServerSceneOptions options;
  options.network.port = Environment::ServerPort();
  return options;
}

RemoteConfigCollection& ServerConfigCollection() {
  // One collection, created on the first call, serves every server scene built in the process.
  static RemoteConfigCollection collection;
  return collection;
}

MatchServer* BuildServerScene(Scene& scene, const ServerSceneOptions& options) {
  GameObject* root = scene.CreateGameObject("MatchServer");
  // First, so that the transport polls before the others run each frame.
  auto* network = root->AddComponent<ServerNetwork>(options.network);
  auto* forwarder = root->AddComponent<StatusForwarder>();
  forwarder->pingInterval = options.pingInterval;
  // With no factory and Kestrom enabled, nothing is set here and StatusForwarder::Awake creates
  // the KestromForwarder.
  if (options.forwarder) {
    forwarder->SetForwarder(options.forwarder());
  } else if (!Environment::KestromEnabled()) {
    // The matchmaker is told the port actually bound (SERVER_PORT may be 0).
    forwarder->SetForwarder(std::make_unique<MatchmakerForwarder>(network->GetServer()->Port()));
  }
  IVelmoraServer* backend = nullptr;
  if (options.backend) {
    backend = options.backend(*root);
  } else if (Environment::Values().ClusterConfigured) {
    backend = root->AddComponent<VelmoraServer>();
  } else {
    auto* embedded = root->AddComponent<EmbeddedVelmoraServer>();
    embedded->maxHumans = options.network.connectionLimit;
    backend = embedded;
  }
  auto* server = root->AddComponent<MatchServer>();
  server->configCollection = &ServerConfigCollection();
  server->statusForwarder = forwarder;
  server->velmoraServer = backend;
  server->matchStartDelay = options.matchStartDelay;
  server->configFolder = options.configFolder;
  server->server = network->GetServer();
  server->router = network->GetRouter();
  server->buildMatchScene = options.matchScene;
  return server;
}

void RegisterServerScenes(ServerSceneOptions options) {
  // The lambda holds its own copy of the options, so the caller's may go away before the scene
  // loads.
  SceneManager::RegisterScene(kServerScene, [options](Scene& scene) { BuildServerScene(scene, options); });
  // A match scene registered earlier is kept.
  if (!SceneManager::IsRegistered(MatchServer::kMatchScene)) {
    SceneManager::RegisterScene(MatchServer::kMatchScene,
                                [](Scene& scene) { scene.CreateGameObject("MatchController"); });
  }
}

}  // namespace cv
