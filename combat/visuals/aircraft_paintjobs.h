#pragma once
// Paint-job patterns as the models show them: the pattern catalogue, the
// override that tints a model with one, and the presentation model's
// controller (the hangar and screens), which tints its meshes the same way.
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/render/texture.h"
#include "platform/scene/game_object.h"

namespace cv {

struct AircraftPaintjobData {
  std::string paintjobId;
  float painjobStrength = 1.0f;
  std::shared_ptr<Texture> textureImage;  // may be empty
};

class AircraftPaintjobsCollection {
 public:
  std::vector<AircraftPaintjobData> aircraftPainjobs;

  // Builds the lookup; a repeated id throws std::invalid_argument.
  void Initialize();
  // Throws std::out_of_range for an unknown id.
  const AircraftPaintjobData& GetPaintjobById(std::string_view id) const;
  const AircraftPaintjobData& GetRandomPaintjob();

 private:
  std::unordered_map<std::string, std::size_t> aircraftPaintjobDictionary_;
  std::mt19937 random_;
};

// Clears `block` and fills it with the pattern ("_Paintjob", white when the
// record has none) and its strength ("_PaintjobStr").
void ApplyPaintjob(MaterialPropertyBlock& block, const AircraftPaintjobData& paintjobData);

class PresentationAircraftVisualsController : public Component {
 public:
  Ref<Transform> aircraftModelPivot;
  std::vector<Ref<MeshRenderer>> meshRenderers;
  MaterialPropertyBlock materialPropertyBlock;

  void Setup();
  void SetPaintjobData(const AircraftPaintjobData& paintjobData);
};

}  // namespace cv
