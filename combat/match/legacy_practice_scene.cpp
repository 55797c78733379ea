/*
 * Builds an offline match in one pass: it fills the match data, puts the assets and the controller
 * on one root object, creates a jet for each seat, lays out the arena and hands the results to the
 * controller. A ticker on the same root then advances the clock in Update, and each tick of that
 * clock steps the physics. The order matters: the assets' factory makes the jets, and the ticker
 * copies its seats from the controller's finished list. Seat numbers tie everything together, so
 * jets, players and bots all use the same index.
 */
#include "combat/match/legacy_practice_scene.h"

#include "combat/ai/jet_ai_system.h"
#include "combat/convoy/ship.h"
#include "combat/health/health_component.h"
#include "combat/jets/jet_system.h"
#include "combat/jets/radar_entity.h"
#include "combat/match/device_match_scene.h"
#include "combat/match/match_arena.h"
#include "combat/match/match_seats.h"
#include "combat/match/score_component.h"
#include "combat/weapons/guns.h"
#include "platform/physics/physics.h"
#include "platform/scene/time.h"

namespace cv {

namespace {

// Runs the match clock while the controller's match is on; colliders follow
// the jets once per tick.
class LegacyMatchTicker final : public Component {
 public:
  Ref<LegacyMatchController> controller;
  Clock* clock = nullptr;
  SpawnPointSystem* spawnPoints = nullptr;
  std::vector<Ref<JetSystemsController>> jets;  // by seat

 protected:
  // The spawn points are known once the scene has started.
  void Start() override {
    // An empty seat is skipped but keeps its number, so the jets after it are still placed by
    // their own seat.
    for (std::size_t k = 0; k < jets.size(); ++k)
      if (JetSystemsController* jet = jets[k].Get()) PositionJet(*jet, static_cast<std::int32_t>(k), spawnPoints);
  }
  void OnEnable() override {
    if (clock)
      physicsStep_ = EventSubscription<std::int32_t>(clock->OnTick, [](std::int32_t) {
        if (Physics* physics = Physics::Current()) physics->Simulate();
      });
  }
  // Dropping the subscription stops the physics steps while the component is disabled.
  void OnDisable() override { physicsStep_.Reset(); }
  void Update() override {
    // Outside a running match the clock gets no time from here, so no ticks and no physics steps
    // follow.
    if (clock && controller && controller->Running()) clock->Update(Time::deltaTime());
  }

 private:
  EventSubscription<std::int32_t> physicsStep_;
};

}  // namespace

LegacyMatchController::Loadout LegacyPracticeLoadout() {
  LegacyMatchController::Loadout loadout;
  loadout.jet.AircraftDataId = "aircraft_a";
  return loadout;
}

LegacyMatchController* BuildLegacyPracticeScene(Scene& scene, MatchData& matchData,
                                                const LegacyPracticeOptions& options) {
  matchData.matchType = MatchType::Offline;
  matchData.playerIndex = options.playerSeat;
  // Rounds up so that an odd count fits the larger team: 7 seats give 4, and so do 8. LayOutArena
  // rounds its spawn points per side the same way.
  matchData.teamSize = (options.seats + 1) / 2;
  matchData.players.assign(static_cast<std::size_t>(options.seats), MatchDataPlayer{});
  // A seat outside the range names no one, and the loop below then makes every jet a bot and
  // leaves playerJet unset.
  if (options.playerSeat >= 0 && options.playerSeat < options.seats)
    matchData.players[static_cast<std::size_t>(options.playerSeat)] = {options.playerName, "", 0};

  GameObject* root = scene.CreateGameObject("LegacyMatchController");
  // Drawn as the device's match is: its jet models, cameras and sea.
  DeviceMatchSceneOptions presentation;
  presentation.convoyEta = options.convoyEta;
  presentation.shipCount = options.shipCount;
  DeviceMatchAssets* assets = AddDeviceMatchAssets(scene, *root, presentation, nullptr, options.playerSeat);

  auto* controller = root->AddComponent<LegacyMatchController>();
  // The controller keeps pointers into the assets and to the caller's matchData, so both must
  // outlive its use of them.
  controller->matchData = &matchData;
  controller->aircraftPrefabsCollection = &assets->prefabs;
  controller->catalogues = &assets->catalogue;
  controller->flareData = &assets->flares;
  controller->missileData = &assets->missiles;
  controller->enhancementData = &assets->enhancements;
  controller->scoreData = &assets->scores;
  controller->customizationTextures = &assets->customization;
  for (std::int32_t k = 0; k < options.seats; ++k) {
    JetSpec spec;
    spec.jetIndex = k;
    spec.targetId = k;
    spec.team = LegacyMatchController::GetTeam(k);
    spec.role = k == options.playerSeat ? JetRole::OfflinePlayer : JetRole::OfflineBot;
    // Without a roster entry CreateJetData goes straight to the default aircraft.
    spec.data = assets->CreateJetData(nullptr, k, "LegacyMatchController");
    GameObject* jet = assets->factory->CreateJet(spec);
    jet->AddComponent<ScoreComponent>();
    // The own jet is the radar's arrow: its pin does not steer the zoom.
    AddRadarEntity(*jet, jet->GetComponent<TeamComponent>(), "hud_pin_jet", true, k != options.playerSeat);
    auto* systems = jet->GetComponent<JetSystemsController>();
    HealthComponent* health = jet->GetComponent<HealthComponent>();
    // Health comes from the aircraft's durability; without jet data the component keeps its own
    // maximum.
    if (health)
      health->Initialize(spec.data ? spec.data->totalAttributes.Durability : health->MaxHealth(), 1);
    if (k == options.playerSeat) {
      controller->playerJet = systems;
      // An empty entry holds the player's place so that bots[k] stays seat k: with playerSeat 2,
      // bots[2] is empty and bots[3] is still seat 3.
      controller->bots.emplace_back();
    } else {
      controller->bots.emplace_back(health);
      jet->SetActive(false);  // until its computer pilot takes the seat
    }
  }
  MatchArena arena = LayOutArena(scene, *assets, options.seats, options.shipCount, [](Ship& ship, std::int32_t) {
    ship.radarEntity = AddRadarEntity(*ship.gameObject(), nullptr, "hud_pin_ship", false, true);
  });
  const float partHealth = assets->health.RemoteConfig().Health;
  // The parts exist only once LayOutArena has returned. Objectives are added in ship order, so an
  // objective's index is its ship's.
  for (Ship* ship : arena.ships) {
    ship->Initialize(partHealth);
    controller->objectives.emplace_back(ship);
  }

  auto* ticker = root->AddComponent<LegacyMatchTicker>();
  ticker->controller = controller;
  ticker->clock = &assets->clock;
  ticker->spawnPoints = arena.spawnPoints;
  for (std::int32_t k = 0; k < options.seats; ++k) {
    // Bots are stored by their health component, so the jet's systems are found again through it.
    // Jets still inactive are listed too, and Start places them with the rest.
    HealthComponent* health = controller->bots[static_cast<std::size_t>(k)].Get();
    ticker->jets.emplace_back(k == options.playerSeat ? controller->playerJet.Get()
                              : health                ? health->GetComponent<JetSystemsController>()
                                                      : nullptr);
  }

  if (options.computerPilotsOwnJet) {
    Ref<LegacyMatchController> self(controller);
    // The handler holds a Ref and tests it, and it looks up playerJet when the match starts
    // instead of capturing the jet now.
    controller->OnMatchStarted.Add([self] {
      if (JetSystemsController* own = self ? self->playerJet.Get() : nullptr) {
        EnableOn<JetAISystem>(own, true);
        EnableOn<AutoShootSystem>(own, true);
      }
    });
  }
  return controller;
}

}  // namespace cv
