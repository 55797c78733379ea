#pragma once
// A model that can be painted and decorated gets a private albedo: a render
// texture its materials' copies take as "_BaseMap", filled by the albedo
// bake (aircraft_albedo_baker.h) with the paint job and the decals.
#include <array>
#include <memory>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/render/texture.h"
#include "platform/scene/game_object.h"

namespace cv {

class AircraftCustomization : public Component {
 public:
  std::shared_ptr<Texture> uvMap;                        // decal placement map
  std::array<std::shared_ptr<Texture>, 4> defaultDecals;  // shown in empty slots
  std::vector<MaterialPtr> materials;                     // the materials to replace
  std::shared_ptr<Texture> originalAlbedo;
  std::vector<Ref<Renderer>> renderers;

  std::shared_ptr<RenderTexture> BakedAlbedo;
  std::vector<MaterialPtr> materialCopies;

  const std::shared_ptr<Texture>& OriginalAlbedo() const { return originalAlbedo; }
  const std::shared_ptr<Texture>& UvMap() const { return uvMap; }
  const std::array<std::shared_ptr<Texture>, 4>& DefaultDecals() const { return defaultDecals; }

  // Once per model: makes BakedAlbedo and points the renderers at copies of
  // the listed materials that use it. A second call warns and changes nothing.
  void SetupCustomization();

 protected:
  void OnDestroy() override;
};

}  // namespace cv
