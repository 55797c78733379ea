/*
 * Gives one model its own albedo texture without touching materials that other models may share.
 * Setup creates the render texture at the original albedo's size, copies the listed materials to
 * use it, and swaps the copies into the renderers. BakedAlbedo also marks setup as done, and
 * OnDestroy clears it.
 */
#include "combat/visuals/aircraft_customization.h"

#include "shell/log/logger.h"
#include "platform/core/console.h"
#include "platform/scene/runtime.h"

namespace cv {

void AircraftCustomization::SetupCustomization() {
  // Only while the game runs (a model merely built has no runtime to draw it).
  if (!Runtime::Current()) return;
  if (BakedAlbedo) {
    Console::LogWarning("AircraftCustomization was already initialized!");
    return;
  }
  if (!originalAlbedo || renderers.empty()) {
    Logger::Error("AircraftCustomization was not setup in editor!");
    return;
  }
  BakedAlbedo = std::make_shared<RenderTexture>(originalAlbedo->width(), originalAlbedo->height(), 0);
  BakedAlbedo->filterMode = FilterMode::Bilinear;
  BakedAlbedo->wrapMode = TextureWrapMode::Repeat;
  BakedAlbedo->SetName("BakedAlbedo");
  BakedAlbedo->Create();
  materialCopies.clear();
  for (const MaterialPtr& m : materials) {
    // A null entry still gets a copy, a default material, so materialCopies keeps the same indices
    // as materials.
    auto copy = std::make_shared<Material>(m ? *m : Material());
    copy->SetTexture("_BaseMap", BakedAlbedo);
    materialCopies.push_back(std::move(copy));
  }
  for (const auto& ref : renderers) {
    Renderer* renderer = ref.Get();
    if (!renderer) continue;
    std::vector<MaterialPtr> shared = renderer->sharedMaterials();
    // Slots are matched by pointer and take the copy at the same index; a material that is not
    // listed stays as it was. The break keeps a replaced slot from being compared again.
    for (MaterialPtr& m : shared)
      for (std::size_t k = 0; k < materials.size(); ++k)
        if (m == materials[k]) {
          m = materialCopies[k];
          break;
        }
    renderer->SetSharedMaterials(std::move(shared));
  }
}

void AircraftCustomization::OnDestroy() {
  // Setup may never have run or may have been refused, and then there is nothing to release.
  if (!BakedAlbedo) return;
  BakedAlbedo->Release();
  BakedAlbedo.reset();
  materialCopies.clear();
}

}  // namespace cv
