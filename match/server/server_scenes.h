#pragma once
// The scenes of the server build. "Scenes/Server/ServerScene" holds the
// match server with its network, status forwarder and backend;
// "Scenes/Server/MatchScene" is the match itself, loaded additively per match
// and built from that match's context by ServerSceneOptions::matchScene.
// Without one, an empty scene stands in.
#include <functional>
#include <memory>
#include <string>

#include "shell/config/remote_config.h"
#include "match/net/server.h"
#include "match/server/match_context.h"
#include "match/server/match_server.h"
#include "match/server/status_forwarder.h"
#include "match/server/velmora_server.h"
#include "platform/scene/scene.h"

namespace cv {

inline constexpr const char* kServerScene = "Scenes/Server/ServerScene";

struct ServerSceneOptions {
  ServerSettings network;  // the port from SERVER_PORT by default
  // Adds the backend component to the server object; by default the cluster
  // member when NATS_URL or ETCD_URL is set, else the embedded backend.
  std::function<IVelmoraServer*(GameObject&)> backend;
  // The status forwarder's implementation; by default chosen by KESTROM_ENABLED.
  std::function<std::unique_ptr<IForwarder>()> forwarder;
  std::string configFolder;
  std::int32_t matchStartDelay = 3000;
  float pingInterval = 30.0f;
  // The match scene; the server program passes combat's.
  MatchSceneBuilder matchScene;

  static ServerSceneOptions FromEnvironment();
};

// The remotely configurable data of the server's match, overridden by each
// roster's configuration documents.
RemoteConfigCollection& ServerConfigCollection();

// Builds the server scene's objects into `scene`; returns the match server.
MatchServer* BuildServerScene(Scene& scene, const ServerSceneOptions& options);

// Registers kServerScene (built with `options`) and the stand-in match scene.
void RegisterServerScenes(ServerSceneOptions options = ServerSceneOptions::FromEnvironment());

}  // namespace cv
