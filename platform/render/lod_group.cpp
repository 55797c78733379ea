/*
 * Works out what fraction of the screen height a group fills and picks the detail level for it.
 */
#include "platform/render/lod_group.h"

#include <cmath>

#include "platform/scene/transform.h"

namespace cv {

int LODGroup::LevelFor(float screenRelativeHeight) const {
  // The first match wins, so levels must be listed with falling heights.
  for (int i = 0; i < lodCount(); ++i)
    if (screenRelativeHeight >= lods_[static_cast<std::size_t>(i)].screenRelativeTransitionHeight) return i;
  return -1;
}

float LODGroup::ScreenRelativeHeight(float distance, float fieldOfView) const {
  const Vector3 s = transform()->lossyScale();
  const float scale = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
  // The lower bound on distance avoids dividing by zero when the camera is at the group.
  const float halfHeight = std::max(1e-4f, distance) * std::tan(fieldOfView * 0.5f * 3.14159265f / 180.0f);
  return size * scale / (2.0f * halfHeight);
}

}  // namespace cv
