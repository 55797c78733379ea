#pragma once
// The aircraft on show in the hangar: the model catalogue's presentation
// model under the pivot, with the paint job and decals baked into its albedo.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/texture.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class AircraftCustomization;
class AircraftPrefabsCollection;
struct Decal;

class HangarJet : public Component {
 public:
  static constexpr float kPaintJobScale = 2.0f;

  Ref<Transform> jetObjectPivot;
  AircraftPrefabsCollection* aircraftModels = nullptr;
  Ref<AircraftCustomization> aircraftCustom;
  std::array<std::shared_ptr<Texture>, 4> decalsArray;

  // Replaces the model shown with the catalogue's model of that identifier.
  void ChangeJet(const std::string& modelIdentifier, const std::vector<const Decal*>& decals,
                 std::shared_ptr<Texture> paintJob);
  // Bakes again on the model already shown.
  void ChangeCustomization(const std::vector<const Decal*>& decals, std::shared_ptr<Texture> paintJob);
  // Slot i: decal i's icon when there is one, else the model's default decal i.
  void BuildDecalsArray(const std::vector<const Decal*>& decals);

 private:
  void Bake(std::shared_ptr<Texture> paintJob);
};

}  // namespace cv
