/*
 * Keeps a list of the enabled raycasters and turns a screen point into the colliders under it.
 * Components enter and leave the list as they are enabled and disabled, and active() hands out a
 * sorted copy. Raycast then works for one camera at a time and appends to a result list shared by
 * its callers.
 */
#include "platform/ui/physics_raycaster.h"

#include <algorithm>

#include "platform/physics/collider_components.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/ui/event_system.h"

namespace cv {
namespace {
// Built on first use, so it does not depend on the order of static initialisation. The pointers
// are not owned.
std::vector<PhysicsRaycaster*>& Registered() {
  static std::vector<PhysicsRaycaster*> list;
  return list;
}
}  // namespace

void PhysicsRaycaster::OnEnable() { Registered().push_back(this); }

void PhysicsRaycaster::OnDisable() {
  auto& list = Registered();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::vector<PhysicsRaycaster*> PhysicsRaycaster::active() {
  auto list = Registered();
  auto depth = [](const PhysicsRaycaster* r) {
    const Camera* c = r->GetComponent<Camera>();
    return c ? c->depth : 0.0f;
  };
  // Stable, so cameras of equal depth keep the order in which they were enabled. A raycaster
  // without a camera counts as depth 0.
  std::stable_sort(list.begin(), list.end(),
                   [&](const PhysicsRaycaster* a, const PhysicsRaycaster* b) { return depth(a) > depth(b); });
  return list;
}

void PhysicsRaycaster::Raycast(const Vector2& screenPosition, std::vector<RaycastResult>& results) const {
  const Camera* camera = GetComponent<Camera>();
  Physics* physics = Physics::Current();
  if (!camera || !camera->isActiveAndEnabled() || !physics) return;
  if (!camera->pixelRect().Contains(screenPosition)) return;
  // Nothing else may have synced this frame (the hangar never simulates).
  physics->SyncTransforms();
  const Ray ray = camera->ScreenPointToRay(Vector3(screenPosition));
  const float range = camera->farClipPlane - camera->nearClipPlane;
  // A layer must be in both masks. The default eventMask of -1 has every bit set, which leaves the
  // choice to the camera.
  const int mask = eventMask & camera->cullingMask;
  for (const RaycastHit& hit : physics->World().RaycastAll(ray.origin, ray.direction, range, mask)) {
    ColliderComponent* component = ColliderComponent::Of(hit.collider);
    if (!component || !component->isActiveAndEnabled()) continue;
    RaycastResult r;
    r.gameObject = component->gameObject();
    r.screenPosition = screenPosition;
    r.distance = hit.distance;
    r.worldObject = true;
    results.push_back(r);
  }
}

}  // namespace cv
