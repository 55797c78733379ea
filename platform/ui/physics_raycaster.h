#pragma once
// Lets the event system's pointers reach 3D colliders: on an object with a
// Camera, each pointer ray from that camera through the screen point is cast
// into the current Physics world, and the colliders it crosses (nearest
// first, within the camera's clip range, on the layers of both masks) follow
// the interface's hits in EventSystem::RaycastAll. The object hit is the
// collider's own game object, so a pointer click reaches its
// IPointerClickHandler. A disabled collider is out of the world and lets
// the ray pass.
#include <vector>

#include "platform/math/vector2.h"
#include "platform/scene/component.h"

namespace cv {

struct RaycastResult;

class PhysicsRaycaster final : public Component {
 public:
  int eventMask = -1;

  // Every enabled raycaster, the highest camera depth first.
  static std::vector<PhysicsRaycaster*> active();
  // Appends this camera's hits at the screen point; none off its viewport.
  void Raycast(const Vector2& screenPosition, std::vector<RaycastResult>& results) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace cv
