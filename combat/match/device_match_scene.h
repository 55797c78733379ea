#pragma once
// The device's match scene built in code: the transport to the match server
// with its router, handshake and ping, the tuning and catalogues, the clock,
// spawn points, one jet per roster entry (the own one predicted and
// reconciled, every other replayed from the server, or computer-flown in a
// practice match), the convoy, and the MatchControllerClient over them.
// Its presentation: every jet's animation and painted model, the match
// camera chasing the own jet, spectator viewpoints for a player out of
// lives, and the sea under the player.
// The arena (spawn points, convoy routes) is the server's (match_arena.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "combat/data/customization_textures.h"
#include "combat/match/match_arena.h"
#include "combat/visuals/explosion_effects.h"
#include "combat/visuals/jet_camera.h"
#include "combat/match/match_controller_client.h"
#include "match/flow/match_data.h"
#include "match/flow/match_rules.h"
#include "match/net/client.h"
#include "match/net/clock.h"
#include "match/net/match_client.h"
#include "match/net/ping_controller.h"
#include "match/net/router.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"

namespace cv {

// The device's connection: polls the transport first each frame, sends what
// the frame queued at its end.
class DeviceMatchNetwork : public Component {
 public:
  explicit DeviceMatchNetwork(ClientSettings settings = {});
  Client& client() { return *client_; }
  Router& router() { return *router_; }
  MatchClient& matchClient() { return *matchClient_; }
  PingController& pingController() { return *ping_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  std::unique_ptr<Client> client_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<MatchClient> matchClient_;
  std::unique_ptr<PingController> ping_;
};

// The device scene's tuning and catalogues (see match_arena.h), and what
// only a device shows: the explosions, the camera's tuning, the decal and
// paint-job pictures, the match camera and the sea.
class DeviceMatchAssets : public MatchAssets {
 public:
  ExplosionEffectData explosions;
  JetCameraData camera;
  CustomizationTextures customization;
  Ref<Camera> matchCamera;
  Ref<GameObject> sea;
};

struct DeviceMatchSceneOptions {
  std::int32_t shipCount = 2;
  float convoyEta = 300.0f;  // seconds the convoy needs for its route
  std::int32_t lives = 3;
  bool computerPilotsOwnJet = false;
  ClientSettings client;
  RandomSource* random = nullptr;
  std::function<void(DeviceMatchAssets&)> author;
  // The match's configuration documents (a JSON object of records by key;
  // empty: none), loaded over the authored records before anything is built.
  std::string config;
};

// The match camera (the main one, over the skybox) and the sea, kept in
// `assets`; a jet's chase camera takes the camera, so they come first.
void AddMatchCameraAndSea(Scene& scene, DeviceMatchAssets& assets);

// A device match scene's assets on `root`, loaded and tuned as `options`
// say, and its presentation: the device's jet model for every jet the
// factory makes (jet `ownJetIndex` carries the chase camera), the match
// camera, the sea and the spectator viewpoints. The host-based practice
// scene is dressed the same way.
DeviceMatchAssets* AddDeviceMatchAssets(Scene& scene, GameObject& root, const DeviceMatchSceneOptions& options,
                                        Router* router, std::int32_t ownJetIndex);

class RadarEntity;
class TeamComponent;
// The radar's mark: `pins` + "_ally" / "_enemy" pictures (assets/sprites);
// without a team the object is the defenders' (the convoy).
RadarEntity* AddRadarEntity(GameObject& object, TeamComponent* team, const std::string& pins, bool directional,
                            bool follow);

// `matchData` outlives the scene. Jets: one per roster entry; the own one is
// the first entry carrying `playerId` (entry 0 when none does).
MatchControllerClient* BuildDeviceMatchScene(Scene& scene, MatchData& matchData, const std::string& playerId,
                                             const DeviceMatchSceneOptions& options);

}  // namespace cv
