/*
 * Setters that change a collider's stored state and then have world_ apply it, by rebuilding the
 * shape, refiltering or updating the pose. The fields are written before Refilter or UpdatePose,
 * since those calls receive only the collider.
 */
#include "platform/physics/collider.h"

#include "platform/physics/physics_world.h"

namespace cv {

bool Collider::SetShape(const ColliderShape& shape) {
  if (destroyed_) return false;
  return world_->RebuildShape(*this, shape, isTrigger_);
}

void Collider::SetLayer(int layer) {
  if (layer < 0 || layer >= PhysicsLayer::Count || layer == layer_) return;
  // The -1 must run while layer_ holds the old value and the +1 once it holds the new one;
  // SetProbe brackets probe_ the same way.
  world_->CountProbe(*this, -1);
  layer_ = layer;
  world_->CountProbe(*this, +1);
  world_->Refilter(*this);
}

void Collider::SetProbe(bool probe) {
  if (destroyed_ || probe == probe_) return;
  world_->CountProbe(*this, -1);
  probe_ = probe;
  world_->CountProbe(*this, +1);
  world_->Refilter(*this);
}

bool Collider::SetTrigger(bool isTrigger) {
  if (isTrigger == isTrigger_) return true;
  if (isTrigger) {
    const auto* mesh = std::get_if<MeshShape>(&shape_);
    // A non-convex mesh cannot become a trigger; it is refused before any state changes.
    if (mesh != nullptr && !mesh->convex) return false;
  }
  isTrigger_ = isTrigger;
  world_->Refilter(*this);
  return true;
}

void Collider::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  world_->Refilter(*this);
}

void Collider::SetBody(std::uint32_t body) {
  if (body == body_) return;
  body_ = body;
  world_->Refilter(*this);
}

void Collider::SetPose(const Vector3& position, const Quaternion& rotation) {
  position_ = position;
  rotation_ = rotation;
  world_->UpdatePose(*this);
}

void Collider::SetScale(const Vector3& scale) {
  if (scale.x == scale_.x && scale.y == scale_.y && scale.z == scale_.z) return;
  // RebuildShape takes no scale argument, so scale_ is set first and restored on failure.
  const Vector3 previous = scale_;
  scale_ = scale;
  // A mesh that cannot take the new scale keeps the old one.
  if (!world_->RebuildShape(*this, shape_, isTrigger_)) scale_ = previous;
}

}  // namespace cv
