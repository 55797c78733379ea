#pragma once
// The aircraft test bench: a scene of its own that shows one aircraft model
// at a time, with one of the four paint jobs and its control surfaces set
// from the bench's options. The console's "AircraftTester" options edit
// them and apply them (InternalUpdate).
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/devconsole/dev_options.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class AircraftPrefabsCollection;
class AircraftPaintjobsCollection;
class GameplayAircraftVisualsController;

enum class AircraftPrefabsEnum : std::int32_t {
  f16Model, mig23Model, su33Model, f22Model, f14Model, fa18Model, mig29Model, f117Model, su57Model,
  f15Model, f35Model, mig31Model, su27Model, f4Model, j20Model, harrierModel, mig21Model, mirageModel,
  f5Model, rafaleModel, sepecatModel, su47Model, su24Model, su25Model, a10Model,
};
inline constexpr std::int32_t AircraftPrefabsCount = 25;
enum class AircraftPaintjobsEnum : std::int32_t { no_pj = 0, pj01 = 1, pj02 = 2, pj03 = 3 };
inline constexpr std::int32_t AircraftPaintjobsCount = 4;

// The value's name, which is the catalogue id; empty outside the enumeration.
std::string_view AircraftPrefabName(AircraftPrefabsEnum type);
std::string_view AircraftPaintjobName(AircraftPaintjobsEnum type);

struct AircraftTesterSettings {
  AircraftPrefabsCollection* aircraftPrefabsCollection = nullptr;
  AircraftPaintjobsCollection* aircraftPaintjobsCollection = nullptr;
};

struct AircraftTesterOptions {
  AircraftPrefabsEnum aircraftType = AircraftPrefabsEnum::f16Model;
  AircraftPaintjobsEnum paintjobType = AircraftPaintjobsEnum::no_pj;
  float flapLeftRotation = 0.0f;
  float flapRightRotation = 0.0f;
  float elevatorRotation = 0.0f;
  float rudderRotation = 0.0f;
  float wingRotators = 0.0f;
};

class AircraftTester final : public Component {
 public:
  static constexpr const char* PaintJobTexture = "_Paintjob";
  static constexpr const char* PaintJobStrength = "_PaintjobStr";

  AircraftTesterSettings settings;
  AircraftTesterOptions options;
  std::int32_t currentAircraftType = -1;
  std::int32_t currentPaintjobType = 0;
  Ref<GameplayAircraftVisualsController> gameplayAircraftVisualsController;

  void InternalUpdate();
  void UpdateAircraft();
  void UpdatePaintjob();

  // The bench's controls in the console: the options of the loaded scene's
  // bench and an "Apply" command (InternalUpdate); without a bench they do nothing.
  static std::shared_ptr<DevOptionSet> OptionSet();

 protected:
  void Start() override;
};

}  // namespace cv
