/*
 * Builds the offline tutorial's world from a packaged JSON document: match assets, the player's
 * jet, the controller, drones, places and finally the steps. The order matters, because steps name
 * their drones and places and the lookups need those maps filled. A missing or mistyped value
 * falls back to a default, and an unknown name mostly logs an error and leaves an empty reference,
 * so building goes on. The controller, the steps and the ticker all share the one clock held by
 * the assets component, and each tick of it can step physics.
 */
#include "firstrun/tutorial/tutorial_scene.h"

#include <map>
#include <memory>

#include "combat/assembly/device_jet_model.h"
#include "combat/health/drone_systems.h"
#include "combat/health/collision_reference.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_components.h"
#include "combat/jets/targeting.h"
#include "combat/match/device_match_scene.h"
#include "combat/match/score_component.h"
#include "combat/visuals/jet_camera.h"
#include "combat/visuals/scene_effects.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/guns.h"
#include "combat/weapons/jet_missile_system.h"
#include "combat/weapons/missile_reload_component.h"
#include "firstrun/tutorial/tutorial_controller.h"
#include "firstrun/tutorial/tutorial_steps.h"
#include "platform/files/files.h"
#include "platform/physics/collider_components.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/primitive_mesh.h"
#include "platform/render/renderer.h"
#include "platform/scene/time.h"
#include "shell/log/logger.h"

namespace cv {

namespace {

// Drone ids count up from here, which keeps them clear of the player's target id, 0.
constexpr std::int32_t kDroneTargetIds = 100;
constexpr std::int32_t kFlareCount = 1;

// The pointers lead into the collection itself, so edits through them change the real prefabs.
// They hold only until `aircraftPrefabs` is resized, so use the list at once.
std::vector<AircraftPrefabData*> TutorialPrefabs(AircraftPrefabsCollection& prefabs) {
  std::vector<AircraftPrefabData*> out{&prefabs.fallbackData};
  for (AircraftPrefabData& p : prefabs.aircraftPrefabs) out.push_back(&p);
  return out;
}

// Ticks the tutorial's clock each frame (a paused clock stands still); the
// colliders follow once per tick.
class TutorialTicker final : public Component {
 public:
  Clock* clock = nullptr;

 protected:
  void OnEnable() override {
    if (clock)
      physicsStep_ = EventSubscription<std::int32_t>(clock->OnTick, [](std::int32_t) {
        if (Physics* physics = Physics::Current()) physics->Simulate();
      });
  }
  // Dropping the subscription stops the physics steps while the component is disabled.
  void OnDisable() override { physicsStep_.Reset(); }
  void Update() override {
    if (clock) clock->Update(Time::deltaTime());
  }

 private:
  EventSubscription<std::int32_t> physicsStep_;
};

// All or nothing: [0, 300] or [0, "300", 0] returns the whole fallback, never a mix of authored
// and default coordinates.
Vector3 ReadVector(const Json& value, const Vector3& fallback) {
  if (!value.is_array() || value.size() != 3) return fallback;
  for (const auto& v : value)
    if (!v.is_number()) return fallback;
  return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

template <typename T>
T Read(const Json& object, const char* key, T fallback) {
  // A missing key is normal and returns the fallback silently; only a value of the wrong type is
  // logged. A drone whose health is the text "high" logs an error and gets 100.
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  if (it == object.end()) return fallback;
  try {
    return it->get<T>();
  } catch (const std::exception& e) {
    Logger::Error("[TutorialScene] {0}: {1}", key, e.what());
    return fallback;
  }
}

// Returns a reference in every case, so calls can be nested without checks: a missing key gives a
// shared null value, on which further lookups find nothing and loops run zero times. A found
// member refers into `object`, which must therefore outlive the result.
const Json& Member(const Json& object, const char* key) {
  static const Json kNone;
  if (!object.is_object()) return kNone;
  const auto it = object.find(key);
  return it == object.end() ? kNone : *it;
}

// The root object carries identity, health and movement, and a child carries the collider and the
// mesh. Drones are on the Attacker team and the player on the Defender team, which makes them
// opponents.
GameObject* MakeDrone(Scene& scene, const std::string& name, const Vector3& position, std::int32_t health,
                      std::int32_t targetId, DeviceMatchAssets& assets) {
  GameObject* drone = scene.CreateGameObject(name);
  drone->transform()->SetPosition(position);
  drone->AddComponent<TeamComponent>()->team = Team::Attacker;
  drone->AddComponent<NameComponent>()->playerName = name;
  drone->AddComponent<HealthComponent>();
  auto* targetable = drone->AddComponent<TargetableComponent>();
  // Kept off while the drone is put together and turned on at the end, so that it does not become
  // a target before its id, body and health system are in place.
  targetable->SetEnabled(false);
  targetable->id = targetId;
  targetable->showInfo = false;

  GameObject* body = GameObject::Create("Body", drone->transform());
  body->SetLayer(PhysicsLayer::Plane);
  auto* collider = body->AddComponent<SphereCollider>();
  // Wide enough that a missile stepping a few ticks a frame cannot pass through it.
  collider->SetRadius(16.0f);
  collider->SetIsTrigger(true);
  // The collider sits on the child, so a hit needs this link to get back to the drone that owns
  // the health.
  body->AddComponent<CollisionReference>()->owner = drone;
  // The visible sphere is much smaller than the collider: 5 against 16, so a hit can count up to
  // 11 units outside what the player sees.
  body->AddComponent<MeshFilter>()->sharedMesh = PrimitiveMesh::Sphere(5.0f);
  auto material = std::make_shared<Material>("Standard");
  material->SetMainColor(Color(0.95f, 0.45f, 0.1f, 1.0f));
  body->AddComponent<MeshRenderer>()->SetSharedMaterial(material);

  auto* system = drone->AddComponent<DroneHealthSystem>();
  system->startingHealth = health;
  system->explosionEffectData = &assets.explosions;
  drone->AddComponent<DroneMoveSystem>();
  targetable->SetEnabled(true);
  return drone;
}

// Each field passes its present value as the fallback, so whatever the step's class sets by
// default survives unless the document overrides it.
void ReadCommon(TutorialStep& step, const Json& authored) {
  step.AnalyticsStepName = Read<std::string>(authored, "analytics", step.AnalyticsStepName);
  step.checkpoint = Read<bool>(authored, "checkpoint", step.checkpoint);
  step.showPopup = Read<bool>(authored, "showPopup", step.showPopup);
  step.objective = Read<std::string>(authored, "objective", step.objective);
  step.uiState.popupTitle = Read<std::string>(authored, "popupTitle", step.uiState.popupTitle);
  step.uiState.popupStrings = Read<std::vector<std::string>>(authored, "popupStrings", step.uiState.popupStrings);
}

}  // namespace

// Empty when the asset is not packaged, does not parse, or parses to something other than an
// object, such as a top-level array. Each case is logged here, so callers need not log again.
std::optional<Json> LoadTutorialSceneDocument() {
  const std::optional<std::string> text = Files::ReadAsset(TutorialSceneAsset);
  if (!text) {
    Logger::Error("[TutorialScene] No packaged {0}", TutorialSceneAsset);
    return std::nullopt;
  }
  std::optional<Json> document = Files::ParseJson(*text, TutorialSceneAsset);
  if (!document || !document->is_object()) {
    Logger::Error("[TutorialScene] {0} is no JSON object", TutorialSceneAsset);
    return std::nullopt;
  }
  return document;
}

// The document is only read during the call: the step index points into it but is gone on return.
// The returned controller belongs to the scene, as a component of the root object.
TutorialController* BuildTutorialScene(Scene& scene, const Json& document) {
  GameObject* root = scene.CreateGameObject("TutorialController");
  // The controller, steps and ticker are given plain pointers to this component's clock, and the
  // targeting steps to its weapons. It must live as long as they do, which is why it sits on the
  // same root object as the controller.
  auto* assets = root->AddComponent<DeviceMatchAssets>();
  PrepareMatchAssets(
      *assets, TutorialController::PlayerLives, 300.0f,
      [&] {
        assets->configs.explosionEffectData.Set(&assets->explosions);
        assets->configs.playerCameraData.Set(&assets->camera);
        // Only prefabs that still use the default template are switched to the device model; one
        // with a template of its own keeps it.
        for (AircraftPrefabData* prefab : TutorialPrefabs(assets->prefabs))
          if (prefab->gameplayPrefab == JetFactory::DefaultModelTemplate) prefab->gameplayPrefab = DeviceJetModel::Template;
      },
      "", nullptr);
  DeviceJetModel::Register(assets->explosions);

  AddMatchCameraAndSea(scene, *assets);

  // The player's jet.
  const Json& player = Member(document, "player");
  // Has to be set before CreateJet below. The callback holds the assets pointer and reads the
  // camera when it runs, not when it is installed.
  assets->factory->SetPresentation([assets](GameObject& jet, const JetSpec&) {
    DeviceJetModel::AddPresentation(jet, true, &assets->explosions, &assets->camera, assets->matchCamera.Get());
  });
  JetSpec spec;
  spec.jetIndex = 0;
  spec.targetId = 0;
  spec.team = Team::Defender;
  spec.role = JetRole::OfflinePlayer;
  spec.playerName = "Pilot";
  spec.data = assets->CreateJetData(nullptr, 0, "TutorialScene");
  GameObject* jet = assets->factory->CreateJet(spec);
  jet->AddComponent<ScoreComponent>();
  jet->transform()->SetPosition(ReadVector(Member(player, "position"), {0, 300, 0}));
  // Comes after the move, so the physics system restarts from the authored position and not from
  // where the factory put the jet.
  if (auto* physics = jet->GetComponent<JetPhysicsSystem>()) physics->Reset();
  // The assignment replaces whatever slots the factory gave the jet with this single one.
  if (auto* reload = jet->GetComponent<MissileReloadComponent>()) reload->slots = {{"missile_default", 99}};
  if (auto* flares = jet->GetComponent<FlareComponent>()) flares->amount = kFlareCount;

  auto* controller = root->AddComponent<TutorialController>();
  controller->clock = &assets->clock;
  controller->playerJetConfig.aircraftId = Read<std::string>(player, "aircraftId", "aircraft_a");
  // Layered: the jet data's totals come first, then the document's values one by one. An
  // `attributes` object holding just Speed changes Speed and leaves the other three as they were,
  // but its mere presence also sets `thrustClamp` to 0.
  controller->playerJetConfig.attributes = spec.data ? spec.data->totalAttributes : AircraftAttributes{};
  if (const Json& attributes = Member(player, "attributes"); attributes.is_object()) {
    AircraftAttributes& a = controller->playerJetConfig.attributes;
    a.Durability = Read<float>(attributes, "Durability", a.Durability);
    a.Speed = Read<float>(attributes, "Speed", a.Speed);
    a.Maneuverability = Read<float>(attributes, "Maneuverability", a.Maneuverability);
    a.FirePower = Read<float>(attributes, "FirePower", a.FirePower);
    a.thrustClamp = 0.0f;
  }
  const Json& arrows = Member(document, "outerArrows");
  OuterArrowConfig& arrow = controller->overrideOuterArrowConfig;
  arrow.IgnoreDistance = Read<bool>(arrows, "IgnoreDistance", arrow.IgnoreDistance);
  arrow.ShowTargetsInSight = Read<bool>(arrows, "ShowTargetsInSight", arrow.ShowTargetsInSight);
  arrow.DistanceFromCenter = Read<float>(arrows, "DistanceFromCenter", arrow.DistanceFromCenter);
  arrow.ArrowScale = Read<float>(arrows, "ArrowScale", arrow.ArrowScale);
  arrow.TargetAngleFromPlayer = Read<float>(arrows, "TargetAngleFromPlayer", arrow.TargetAngleFromPlayer);
  const Json& reset = Member(document, "resetPopup");
  controller->resetPopup.popupTitle = Read<std::string>(reset, "popupTitle", "");
  controller->resetPopup.popupStrings = Read<std::vector<std::string>>(reset, "popupStrings", {});

  // The drones, by name.
  std::map<std::string, Ref<DroneHealthSystem>, std::less<>> drones;
  std::int32_t nextId = kDroneTargetIds;
  for (const Json& authored : Member(document, "drones")) {
    // An unnamed drone is named after the id it is about to receive: the first entry becomes
    // Drone100, and an unnamed second one Drone101. The id goes up for named drones too.
    const std::string name = Read<std::string>(authored, "name", "Drone" + std::to_string(nextId));
    GameObject* drone = MakeDrone(scene, name, ReadVector(Member(authored, "position"), {0, 300, 1000}),
                                  Read<std::int32_t>(authored, "health", 100), nextId++, *assets);
    // If two entries share a name, both drones exist and both enter `targets`, but steps asking
    // for that name get the later one.
    drones[name] = drone->GetComponent<DroneHealthSystem>();
    controller->targets.push_back(drones[name]);
  }
  // A step that names an unknown drone is logged and receives an empty Ref, so step code has to
  // cope with a missing target.
  auto drone = [&](const Json& authored, const char* key) -> Ref<DroneHealthSystem> {
    const std::string name = Read<std::string>(authored, key, "");
    const auto it = drones.find(name);
    if (it == drones.end()) {
      Logger::Error("[TutorialScene] No drone {0}", name);
      return {};
    }
    return it->second;
  };

  // The places the steps teleport to.
  std::map<std::string, Ref<Transform>, std::less<>> places;
  if (const Json& authored = Member(document, "places"); authored.is_object())
    for (auto it = authored.begin(); it != authored.end(); ++it) {
      // A place is a bare object used only for its transform: where to put something and which way
      // it faces. Without authored values it is at (0, 300, 0), facing along positive z.
      GameObject* place = scene.CreateGameObject("Place" + it.key());
      place->transform()->SetPosition(ReadVector(Member(*it, "position"), {0, 300, 0}));
      place->transform()->SetForward(ReadVector(Member(*it, "forward"), {0, 0, 1}));
      places[it.key()] = place->transform();
    }
  // Same contract as the drone lookup: an unknown name is logged and yields an empty Ref.
  auto place = [&](const Json& authored, const char* key) -> Ref<Transform> {
    const std::string name = Read<std::string>(authored, key, "");
    const auto it = places.find(name);
    if (it == places.end()) {
      Logger::Error("[TutorialScene] No place {0}", name);
      return {};
    }
    return it->second;
  };

  // One set of values for both dodging steps. Each step takes a copy, so changing one step's
  // missile leaves the other's alone.
  Missile tutorialMissile;
  tutorialMissile.Id = "missile_tutorial";
  if (const Json& authored = Member(document, "tutorialMissile"); authored.is_object()) {
    tutorialMissile.AccelerationDelay = Read<float>(authored, "AccelerationDelay", tutorialMissile.AccelerationDelay);
    tutorialMissile.Damage = Read<float>(authored, "Damage", tutorialMissile.Damage);
    tutorialMissile.MissAngle = Read<float>(authored, "MissAngle", tutorialMissile.MissAngle);
    tutorialMissile.RotationDelay = Read<float>(authored, "RotationDelay", tutorialMissile.RotationDelay);
    tutorialMissile.TargetSpeed = Read<float>(authored, "TargetSpeed", tutorialMissile.TargetSpeed);
  }

  // Looked up once here and shared by the steps below, so they all act on the same jet.
  auto* playerJet = jet->GetComponent<PlayerJetComponent>();
  auto* input = jet->GetComponent<InputComponent>();
  auto* target = jet->GetComponent<TargetComponent>();
  auto* autoShoot = jet->GetComponent<AutoShootSystem>();
  auto* missiles = jet->GetComponent<JetMissileSystem>();
  auto* reload = jet->GetComponent<MissileReloadComponent>();
  auto* targetable = jet->GetComponent<TargetableComponent>();
  auto* flares = jet->GetComponent<FlareComponent>();

  // Steps are found by slot name, so their order in the document does not matter. If a slot
  // appears twice the later entry wins, and entries that are not objects are passed over. The
  // values point into the document instead of copying it.
  std::map<std::string, const Json*, std::less<>> authoredSteps;
  for (const Json& authored : Member(document, "steps"))
    if (authored.is_object()) authoredSteps[Read<std::string>(authored, "slot", "")] = &authored;
  auto authoredStep = [&](const char* slot) -> const Json& {
    // An absent step still gets built: the empty object makes each read below return its default.
    // It is static because the lambda returns a reference.
    static const Json kNone = Json::object();
    const auto it = authoredSteps.find(slot);
    if (it == authoredSteps.end()) {
      Logger::Error("[TutorialScene] The asset has no step {0}", slot);
      return kNone;
    }
    return *it->second;
  };

  {
    const Json& a = authoredStep("tutorialStepIdle");
    auto step = std::make_shared<TutorialStepIdle>();
    ReadCommon(*step, a);
    step->idleTime = Read<float>(a, "idleTime", step->idleTime);
    step->playerJet = playerJet;
    step->jetInitialPosition = place(a, "place");
    controller->tutorialStepIdle = step;
  }
  {
    const Json& a = authoredStep("tutorialAirplaneControl");
    auto step = std::make_shared<TutorialAirplaneControl>();
    ReadCommon(*step, a);
    step->idleTimeLimit = Read<float>(a, "idleTimeLimit", step->idleTimeLimit);
    step->movementTutorialDrone = drone(a, "drone");
    step->inputComponent = input;
    controller->tutorialAirplaneControl = step;
  }
  // This lambda and the next two serve both the ordinary and the special missile rounds. Each call
  // makes a new step, so the two rounds share no progress, only the jet's components and the
  // assets.
  auto approach = [&](const char* slot) {
    const Json& a = authoredStep(slot);
    auto step = std::make_shared<TutorialAirplaneTargetApproximation>();
    ReadCommon(*step, a);
    step->reachDistance = Read<float>(a, "reachDistance", step->reachDistance);
    step->playerJet = playerJet;
    step->playerJetInitialPosition = place(a, "place");
    step->droneTarget = drone(a, "drone");
    return step;
  };
  auto targeting = [&](const char* slot) {
    const Json& a = authoredStep(slot);
    auto step = std::make_shared<TutorialTargeting>();
    ReadCommon(*step, a);
    step->droneTarget = drone(a, "drone");
    step->jetWeaponData = &assets->weapons;
    step->playerTargetComponent = target;
    step->playerAutoShootSystem = autoShoot;
    return step;
  };
  auto launch = [&](const char* slot) {
    const Json& a = authoredStep(slot);
    auto step = std::make_shared<TutorialMissileLaunch>();
    ReadCommon(*step, a);
    step->_jetMissileSystem = missiles;
    step->droneTarget = drone(a, "drone");
    return step;
  };
  controller->tutorialAirplaneTargetApproximation = approach("tutorialAirplaneTargetApproximation");
  controller->tutorialTargeting = targeting("tutorialTargeting");
  controller->tutorialMissileLaunch = launch("tutorialMissileLaunch");
  controller->tutorialAirplaneTargetApproximationSpecialMissile =
      approach("tutorialAirplaneTargetApproximationSpecialMissile");
  controller->tutorialTargetingSpecialMissile = targeting("tutorialTargetingSpecialMissile");
  {
    const Json& a = authoredStep("tutorialSwitchMissile");
    auto step = std::make_shared<TutorialSwitchMissile>();
    ReadCommon(*step, a);
    step->missileReloadComponent = reload;
    controller->tutorialSwitchMissile = step;
  }
  controller->tutorialMissileLaunchSpecialMissile = launch("tutorialMissileLaunchSpecialMissile");
  {
    const Json& a = authoredStep("tutorialMachineGunTargets");
    auto step = std::make_shared<TutorialMachineGunTargets>();
    ReadCommon(*step, a);
    step->playerJet = playerJet;
    step->playerJetMachineGunStepPosition = place(a, "place");
    // Looks in the map directly instead of through the `drone` helper, so unknown names and
    // entries that are not strings are left out without a log line, and `targets` holds only
    // drones that were found.
    for (const Json& name : Member(a, "drones"))
      if (name.is_string()) {
        const auto it = drones.find(name.get<std::string>());
        if (it != drones.end()) step->targets.push_back(it->second);
      }
    controller->tutorialMachineGunTargets = step;
  }
  // Takes the base type so that the flare step, which derives from it, gets the same missile,
  // clock and places. Only the flare component is added separately below.
  auto dodge = [&](TutorialAvoidingMissile& step, const Json& a) {
    ReadCommon(step, a);
    step.tutorialMissile = tutorialMissile;
    step.clock = &assets->clock;
    step.playerInitialPosition = place(a, "place");
    step.missileInitialPosition = place(a, "missilePlace");
    step.playerTargeteableComponent = targetable;
  };
  {
    auto step = std::make_shared<TutorialAvoidingMissile>();
    dodge(*step, authoredStep("tutorialAvoidingMissile"));
    controller->tutorialAvoidingMissile = step;
  }
  {
    auto step = std::make_shared<TutorialUsingFlare>();
    dodge(*step, authoredStep("tutorialUsingFlare"));
    step->playerFlareComponent = flares;
    controller->tutorialUsingFlare = step;
  }

  // Added last, so the clock gets its driver only after everything that hangs on it has been
  // built.
  root->AddComponent<TutorialTicker>()->clock = &assets->clock;
  return controller;
}

void RegisterTutorialScene() {
  // Nothing is read until the scene loads, and the asset is read afresh on each load. If it cannot
  // be used, an empty object takes its place: the scene then has a jet at its default position, no
  // drones, and a logged error for each missing step.
  SceneManager::RegisterScene(TutorialSceneName, [](Scene& scene) {
    const std::optional<Json> document = LoadTutorialSceneDocument();
    BuildTutorialScene(scene, document ? *document : Json::object());
  });
}

}  // namespace cv
