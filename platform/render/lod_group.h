#pragma once
// Levels of detail: a group lists its levels from the most detailed down,
// each with the renderers that draw it and the screen height (a fraction of
// the screen) down to which it is used. The drawing back end draws one
// level per camera, picked by the group's size on screen; a group smaller
// than its last level draws nothing. Headless it is state only.
#include <vector>

#include "platform/render/renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

struct LOD {
  LOD() = default;
  LOD(float height, std::vector<Ref<Renderer>> levelRenderers)
      : screenRelativeTransitionHeight(height), renderers(std::move(levelRenderers)) {}
  float screenRelativeTransitionHeight = 0.0f;
  std::vector<Ref<Renderer>> renderers;
};

class LODGroup final : public Component {
 public:
  // World units the group spans (scaled by the object's scale).
  float size = 1.0f;

  const std::vector<LOD>& GetLODs() const { return lods_; }
  void SetLODs(std::vector<LOD> lods) { lods_ = std::move(lods); }
  int lodCount() const { return static_cast<int>(lods_.size()); }

  // The level drawn when the group fills `screenRelativeHeight` of the
  // screen's height; -1 when it is too small for any.
  int LevelFor(float screenRelativeHeight) const;
  // The fraction of the screen's height the group fills for a perspective
  // camera `distance` away with a vertical field of view of `fieldOfView` degrees.
  float ScreenRelativeHeight(float distance, float fieldOfView) const;

 private:
  std::vector<LOD> lods_;
};

}  // namespace cv
