/*
 * Manages a renderer's materials and a line's points. One list serves both shared and own
 * materials, and instanced_ tells whether its entries count as this renderer's own. The first
 * materials() call replaces the shared entries with copies in place, so sharedMaterials() returns
 * those copies from then on.
 */
#include "platform/render/renderer.h"

#include "platform/scene/game_object.h"

namespace cv {

void Renderer::SetSharedMaterials(std::vector<MaterialPtr> materials) {
  sharedMaterials_ = std::move(materials);
  instanced_ = false;
}

void Renderer::SetSharedMaterial(MaterialPtr material) {
  if (sharedMaterials_.empty()) sharedMaterials_.resize(1);
  sharedMaterials_[0] = std::move(material);
  instanced_ = false;
}

const std::vector<MaterialPtr>& Renderer::materials() {
  if (!instanced_) {
    for (auto& m : sharedMaterials_)
      if (m) m = std::make_shared<Material>(*m);
    instanced_ = true;
  }
  return sharedMaterials_;
}

MaterialPtr Renderer::material() {
  const auto& list = materials();
  return list.empty() ? nullptr : list[0];
}

void Renderer::SetMaterial(MaterialPtr material) {
  SetSharedMaterial(std::move(material));
  // Set after SetSharedMaterial, which clears it; otherwise materials() would copy the object just
  // given.
  instanced_ = true;
}

void Renderer::SetMaterials(std::vector<MaterialPtr> materials) {
  sharedMaterials_ = std::move(materials);
  instanced_ = true;
}

// Takes no account of the camera or bounds.
bool Renderer::isVisible() const { return enabled() && gameObject() && gameObject()->activeInHierarchy(); }

void LineRenderer::SetPositionCount(int count) { positions_.resize(count > 0 ? static_cast<std::size_t>(count) : 0); }

// Points outside the current count are ignored, so SetPositionCount comes first.
void LineRenderer::SetPosition(int index, const Vector3& position) {
  if (index >= 0 && index < positionCount()) positions_[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vector3::zero();
  return positions_[static_cast<std::size_t>(index)];
}

}  // namespace cv
