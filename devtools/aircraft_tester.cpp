/*
 * Applies the bench's option values to one displayed aircraft. An update compares the requested
 * type and paint job with the ones last applied, rebuilds the model only when the type differs,
 * then sends the surface angles to whatever model is shown. The model step runs before the paint
 * step, because the paint goes onto the model the first one leaves behind. Enum values double as
 * indexes into name tables whose strings are the catalogue ids. The console set looks the bench up
 * again on each access, so it holds no pointer to one and survives scene changes.
 */
#include "devtools/aircraft_tester.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "shell/log/logger.h"
#include "combat/visuals/aircraft_paintjobs.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/templates.h"

namespace cv {

namespace {

// Indexed by the enum's value, so the order must match AircraftPrefabsEnum: 1 gives mig23Model, 24
// gives a10Model. A missing name would still compile and leave an empty view at the end.
constexpr std::array<std::string_view, AircraftPrefabsCount> kAircraftNames = {
    "f16Model",  "mig23Model",   "su33Model",  "f22Model",    "f14Model",   "fa18Model",  "mig29Model",
    "f117Model", "su57Model",    "f15Model",   "f35Model",    "mig31Model", "su27Model",  "f4Model",
    "j20Model",  "harrierModel", "mig21Model", "mirageModel", "f5Model",    "rafaleModel", "sepecatModel",
    "su47Model", "su24Model",    "su25Model",  "a10Model"};
constexpr std::array<std::string_view, AircraftPaintjobsCount> kPaintjobNames = {"no_pj", "pj01", "pj02", "pj03"};

}  // namespace

std::string_view AircraftPrefabName(AircraftPrefabsEnum type) {
  // Checked while still signed: cast to size_t first, -1 would become a huge index.
  const auto i = static_cast<std::int32_t>(type);
  return i >= 0 && i < AircraftPrefabsCount ? kAircraftNames[static_cast<std::size_t>(i)] : std::string_view();
}

std::string_view AircraftPaintjobName(AircraftPaintjobsEnum type) {
  const auto i = static_cast<std::int32_t>(type);
  return i >= 0 && i < AircraftPaintjobsCount ? kPaintjobNames[static_cast<std::size_t>(i)] : std::string_view();
}

void AircraftTester::Start() {
  // No enumerator is -1, so the next update builds a model even for type 0, f16Model.
  currentAircraftType = -1;
  // Runs from the last child down, so the indexes still to come stay valid even if a child leaves
  // the list at once.
  for (int i = transform()->childCount() - 1; i >= 0; --i) Destroy(transform()->GetChild(i)->gameObject());
}

void AircraftTester::InternalUpdate() {
  UpdateAircraft();
  UpdatePaintjob();
}

void AircraftTester::UpdateAircraft() {
  const auto type = static_cast<std::int32_t>(options.aircraftType);
  if (type != currentAircraftType) {
    // Recorded before the build, so a type whose model fails is reported once and not retried
    // until another type has been applied in between.
    currentAircraftType = type;
    if (GameplayAircraftVisualsController* shown = gameplayAircraftVisualsController.Get()) Destroy(shown->gameObject());
    // Cleared before the build, so that without a catalogue or a usable model the angle calls
    // below find nothing instead of the model being destroyed.
    gameplayAircraftVisualsController = Ref<GameplayAircraftVisualsController>();
    if (AircraftPrefabsCollection* catalogue = settings.aircraftPrefabsCollection) {
      catalogue->Initialize();
      const AircraftPrefabData& prefab = catalogue->GetAircraftTypeById(AircraftPrefabName(options.aircraftType));
      GameObject* model = Templates::Instantiate(prefab.gameplayPrefab, transform());
      auto* visuals = model ? model->GetComponentInChildren<GameplayAircraftVisualsController>(true) : nullptr;
      if (visuals) {
        visuals->Setup(nullptr);
        gameplayAircraftVisualsController = visuals;
      } else {
        Logger::Error("[AircraftTester] No aircraft model {0}", prefab.gameplayPrefab);
        // A model lacking the visuals component can't be driven and would otherwise stay as a
        // stray child of the bench.
        if (model) Destroy(model);
      }
    }
  }
  // Outside the type check, so a changed angle also reaches a model that was already there.
  if (GameplayAircraftVisualsController* shown = gameplayAircraftVisualsController.Get()) {
    shown->UpdateFlaps(options.flapLeftRotation, options.flapRightRotation);
    shown->UpdateElevators(options.elevatorRotation);
    shown->UpdateRudder(options.rudderRotation);
    shown->UpdateWingRotators(options.wingRotators);
  }
}

void AircraftTester::UpdatePaintjob() {
  const auto type = static_cast<std::int32_t>(options.paintjobType);
  // The stored type starts at 0, so a first update asking for no_pj returns here.
  if (type == currentPaintjobType) return;
  currentPaintjobType = type;
  AircraftPaintjobsCollection* paintjobs = settings.aircraftPaintjobsCollection;
  if (!paintjobs) return;
  // A lookup that throws ends as a log line here rather than escaping through the console's Apply
  // command.
  try {
    paintjobs->Initialize();
    const AircraftPaintjobData& paintjob = paintjobs->GetPaintjobById(AircraftPaintjobName(options.paintjobType));
    if (GameplayAircraftVisualsController* shown = gameplayAircraftVisualsController.Get()) shown->SetPaintjobData(paintjob);
  } catch (const std::exception& e) {
    Logger::Error("[AircraftTester] No paint job {0}: {1}", std::string(AircraftPaintjobName(options.paintjobType)),
                  std::string(e.what()));
  }
}

std::shared_ptr<DevOptionSet> AircraftTester::OptionSet() {
  // Reaches the bench of the loaded scene, whichever it is.
  auto with = [](auto f) {
    return [f](auto... v) {
      if (AircraftTester* t = FindObjectOfType<AircraftTester>()) return f(*t, v...);
      // Without a bench the result is a value-initialised one of f's return type: 0 for the number
      // getters, nothing for setters and the command.
      return decltype(f(std::declval<AircraftTester&>(), v...))();
    };
  };
  auto set = std::make_shared<DevOptionSet>("AircraftTester");
  set->AddInt("aircraftType", with([](AircraftTester& t) { return static_cast<std::int32_t>(t.options.aircraftType); }),
              with([](AircraftTester& t, std::int32_t v) {
                if (v >= 0 && v < AircraftPrefabsCount) t.options.aircraftType = static_cast<AircraftPrefabsEnum>(v);
              }))
      .AddInt("paintjobType", with([](AircraftTester& t) { return static_cast<std::int32_t>(t.options.paintjobType); }),
              with([](AircraftTester& t, std::int32_t v) {
                if (v >= 0 && v < AircraftPaintjobsCount) t.options.paintjobType = static_cast<AircraftPaintjobsEnum>(v);
              }));
  // One helper binds any float field through a member pointer. The inner lambdas copy that pointer
  // because they outlive this call, and the setter only stores: the model moves at the next Apply.
  auto addFloat = [&](const char* name, float AircraftTesterOptions::*field) {
    set->AddFloat(name, with([field](AircraftTester& t) { return t.options.*field; }),
                  with([field](AircraftTester& t, float v) { t.options.*field = v; }));
  };
  addFloat("flapLeftRotation", &AircraftTesterOptions::flapLeftRotation);
  addFloat("flapRightRotation", &AircraftTesterOptions::flapRightRotation);
  addFloat("elevatorRotation", &AircraftTesterOptions::elevatorRotation);
  addFloat("rudderRotation", &AircraftTesterOptions::rudderRotation);
  addFloat("wingRotators", &AircraftTesterOptions::wingRotators);
  set->AddCommand("Apply", with([](AircraftTester& t) { t.InternalUpdate(); }));
  return set;
}

}  // namespace cv
