/*
 * Builds the server's match scene in a fixed order: assets, controller, jets, arena. The assets
 * sit on the same root object as the controller, which keeps plain pointers into them, so they
 * must live as long as it does. The controller is switched off while its lists are filled and
 * switched on last, when jets, ships and spawn points are all in place.
 */
#include "combat/match/server_match_scene.h"

#include <string>

#include "combat/convoy/ship.h"
#include "combat/convoy/ship_sync.h"
#include "combat/match/score_component.h"
#include "platform/physics/collider_components.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "platform/text/format.h"

namespace cv {

MatchControllerServer* BuildServerMatchScene(Scene& scene, const ServerMatchSceneOptions& options) {
  GameObject* root = scene.CreateGameObject("MatchController");
  auto* assets = root->AddComponent<ServerMatchAssets>();
  // Must come before the controller is wired up, which reads the data factory and the score table
  // from the prepared assets.
  PrepareMatchAssets(
      *assets, options.lives, options.convoyEta,
      [&] {
        if (options.author) options.author(*assets);
      },
      options.config, options.context.router, options.random);

  auto* controller = root->AddComponent<MatchControllerServer>();
  controller->SetEnabled(false);
  controller->aircraftData = &assets->catalogue.aircraftData;
  controller->gameplayJetDataFactory = assets->dataFactory.get();
  controller->jetHealthData = &assets->health;
  controller->playerFlareData = &assets->flares;
  controller->scores = &assets->scores.RemoteConfig();
  controller->clock = &assets->clock;
  controller->cheatsEnabled = options.cheatsEnabled;
  controller->context = options.context;

  const auto& roster = options.context.matchInfo.players();
  for (std::int32_t i = 0; i < options.jetCount; ++i) {
    JetSpec jetSpec;
    jetSpec.jetIndex = i;
    jetSpec.targetId = i;
    jetSpec.role = JetRole::ServerBot;
    // With 8 jets and a roster of 6, jets 6 and 7 have no entry and keep the team and name a
    // JetSpec starts with.
    const protos::MatchPlayer* entry = i < roster.size() ? &roster[i] : nullptr;
    if (entry) {
      jetSpec.team = entry->attacker() ? Team::Attacker : Team::Defender;
      jetSpec.playerName = entry->name();
    }
    jetSpec.data = assets->CreateJetData(entry, i, "MatchControllerServer");
    GameObject* jet = assets->factory->CreateJet(jetSpec);
    jet->AddComponent<ScoreComponent>();
    // Roles are the controller's at the start: everything off until then.
    JetFactory::ApplyRole(*jet, JetRole::ServerPlayer, nullptr, -1);
    // Jets are appended in index order, so a position in this list is also the jet's index and its
    // place in the roster.
    controller->jets.emplace_back(jet->GetComponent<JetSystemsController>());
  }

  MatchArena arena = LayOutArena(scene, *assets, options.jetCount, options.shipCount, [](Ship& ship, std::int32_t s) {
    auto* sync = ship.gameObject()->AddComponent<ShipSyncSystem>();
    sync->id = s;
    sync->ship = &ship;
    // The sync system stays off here; its id is the ship's index in the arena.
    sync->SetEnabled(false);
  });
  controller->spawnPointSystem = arena.spawnPoints;
  for (Ship* ship : arena.ships) controller->ships.emplace_back(ship);

  controller->SetEnabled(true);
  return controller;
}

}  // namespace cv
