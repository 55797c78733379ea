#pragma once
// The server's match scene built in code: the tuning and catalogues it is
// authored with (overridden by the match's configuration documents), the
// clock, one jet per roster entry (every system a server jet needs, the
// role's ones switched on by the match controller), the arena with the
// convoy, and the MatchControllerServer over them, all for the match the
// options' context describes.
#include <cstdint>
#include <functional>
#include <string>

#include "combat/match/match_arena.h"
#include "combat/match/match_controller_server.h"
#include "match/server/match_context.h"
#include "platform/core/random.h"
#include "platform/scene/scene.h"

namespace cv {

// The server scene's tuning and catalogues (see match_arena.h).
class ServerMatchAssets : public MatchAssets {};

struct ServerMatchSceneOptions {
  std::int32_t jetCount = 8;
  std::int32_t shipCount = 2;
  float convoyEta = 300.0f;  // seconds the convoy needs for its route
  std::int32_t lives = 3;
  bool cheatsEnabled = false;
  RandomSource* random = nullptr;  // the pilots' draws; process-wide when unset
  // Tuning and catalogue changes before anything is built (tests, benches).
  std::function<void(ServerMatchAssets&)> author;
  // The match's configuration documents (a JSON object of records by key;
  // empty: none), loaded over the authored records before anything is built.
  std::string config;
  // The roster (one jet per entry up to jetCount), its connections, the
  // router and the backend; the controller keeps a copy.
  MatchContext context;
};

MatchControllerServer* BuildServerMatchScene(Scene& scene, const ServerMatchSceneOptions& options);

}  // namespace cv
