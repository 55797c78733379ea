/*
 * Turns local position, rotation and scale into world values and back by way of the parents, and
 * edits the hierarchy. World position and rotation are computed on demand and remembered;
 * SetPosition and SetRotation write the local value, then call Moved to forget the remembered ones
 * here and below. A value known in a child is also known in its parent, and KnowWorld,
 * KnowRotation and Moved depend on that. Scales, matrices and points are worked out on each call,
 * apart from the rotation terms in turn_.
 */
#include "platform/scene/transform.h"

#include <algorithm>
#include <iterator>

#include "platform/scene/game_object.h"
#include "platform/scene/internal.h"

namespace cv {

Transform::Transform() {}

std::unique_ptr<Component> Transform::Clone() const { return nullptr; }

void Transform::Moved() {
  // An unknown rotation means nothing below is known either, so the walk can stop. The test is on
  // the rotation because KnowRotation leaves worldKnown_ false: testing that flag would keep stale
  // rotations.
  if (!rotationKnown_) return;
  worldKnown_ = false;
  rotationKnown_ = false;
  for (Transform* child : children_) child->Moved();
}

void Transform::KnowWorld() const {
  if (parent_) {
    // Fills the parent first, for its worldRotation_ and so that Moved called on an ancestor can
    // reach this transform.
    if (!parent_->worldKnown_) parent_->KnowWorld();
    // The same sums as without the cache, so the values are the same.
    worldPosition_ = parent_->TransformPoint(localPosition_);
    worldRotation_ = parent_->worldRotation_ * localRotation_;
  } else {
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
  }
  worldKnown_ = true;
  rotationKnown_ = true;
}

// The rotation alone: the same product as KnowWorld's, so either gives the
// same bits.
void Transform::KnowRotation() const {
  if (parent_) {
    if (!parent_->rotationKnown_) parent_->KnowRotation();
    worldRotation_ = parent_->worldRotation_ * localRotation_;
  } else {
    worldRotation_ = localRotation_;
  }
  rotationKnown_ = true;
}

void Transform::SetPosition(const Vector3& p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Moved();
}

void Transform::SetRotation(const Quaternion& q) {
  localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
  // turn_ holds terms of the local rotation alone, so a change of that rotation drops it while a
  // parent's move need not.
  turnKnown_ = false;
  Moved();
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Matrix4x4 Transform::localToWorldMatrix() const {
  const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

// At each level the point is scaled, turned, then shifted. With scale 1, localPosition_ (0, 0, 5)
// and a quarter turn about y, q is about (0, 0.707, 0, 0.707), yy and wy are 1, and the rows of
// turn_ are (0, 0, 1), (0, 1, 0), (-1, 0, 0): the point (2, 0, 0) turns to (0, 0, -2) and comes
// out as (0, 0, 3).
Vector3 Transform::TransformPoint(const Vector3& p) const {
  // Each level's step out to its parent's space, from this one up to the root.
  Vector3 point = p;
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (!t->turnKnown_) {
      // The terms of Quaternion's product with a vector, in its order.
      const Quaternion& q = t->localRotation_;
      const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
      const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
      const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
      const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
      const float terms[9] = {1.0f - (yy + zz), xy - wz, xz + wy, xy + wz, 1.0f - (xx + zz),
                              yz - wx,          xz - wy, yz + wx, 1.0f - (xx + yy)};
      std::copy(std::begin(terms), std::end(terms), t->turn_);
      t->turnKnown_ = true;
    }
    const Vector3 v = Vector3::Scale(t->localScale_, point);
    const float* m = t->turn_;
    point = t->localPosition_ + Vector3{m[0] * v.x + m[1] * v.y + m[2] * v.z,
                                        m[3] * v.x + m[4] * v.y + m[5] * v.z,
                                        m[6] * v.x + m[7] * v.y + m[8] * v.z};
  }
  return point;
}

namespace {
// A zero scale has no inverse; 0 avoids the division, and that axis comes back as 0.
float SafeInverse(float f) { return f == 0.0f ? 0.0f : 1.0f / f; }
Vector3 InverseScale(const Vector3& s, const Vector3& v) {
  return {v.x * SafeInverse(s.x), v.y * SafeInverse(s.y), v.z * SafeInverse(s.z)};
}
}  // namespace

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  // Parents are undone first, from the root down; then shift, turn and scale are undone here, the
  // reverse of TransformPoint's order.
  Vector3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
  return InverseScale(localScale_, Quaternion::Inverse(localRotation_) * (inParent - localPosition_));
}

Vector3 Transform::TransformVector(const Vector3& v) const {
  Vector3 local = localRotation_ * Vector3::Scale(localScale_, v);
  return parent_ ? parent_->TransformVector(local) : local;
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  Vector3 inParent = parent_ ? parent_->InverseTransformVector(v) : v;
  return InverseScale(localScale_, Quaternion::Inverse(localRotation_) * inParent);
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
  if (relativeTo == Space::World) SetPosition(position() + delta);
  else SetPosition(position() + TransformDirection(delta));
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
  Quaternion q = Quaternion::Euler(eulers);
  // On the right the turn is about the object's own axes; on the left, as below, about the
  // world's.
  if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * q);
  else SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
  if (relativeTo == Space::Self) {
    SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
  } else {
    SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
  }
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
  Vector3 dir = worldPosition - position();
  // Closer than 1e-6 there is no usable direction, and the rotation stays.
  if (dir.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

// Goes down one name per step, taking the first direct child that matches without trying a later
// one of the same name. An empty path gives this transform, and "A/" gives the same as "A".
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty() && current) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : current->children_) {
      if (c->gameObject()->name() == part) {
        next = c;
        break;
      }
    }
    current = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform* other) const {
  // Starts at this transform, so it counts as its own child; SetParent relies on that to refuse
  // itself as parent.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  const auto* list = parent_ ? &parent_->children_ : nullptr;
  if (list) {
    auto it = std::find(list->begin(), list->end(), this);
    return static_cast<int>(it - list->begin());
  }
  Scene* scene = gameObject()->scene();
  if (!scene) return 0;
  const auto& roots = scene->GetRootGameObjects();
  auto it = std::find(roots.begin(), roots.end(), gameObject());
  return static_cast<int>(it - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
  auto move = [index](auto& list, auto* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    // The range is that of the list without the item: in [A, B, C], moving A to 5 clamps to 2 and
    // gives [B, C, A].
    int i = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + i, item);
  };
  if (parent_) {
    move(parent_->children_, this);
  } else if (Scene* scene = gameObject()->scene()) {
    auto& roots = const_cast<std::vector<GameObject*>&>(scene->GetRootGameObjects());
    move(roots, gameObject());
  }
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  GameObject* go = gameObject();
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  // Read before Detach, while the old parents still apply.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  Scene* scene = parent ? parent->gameObject()->scene() : go->scene();
  SceneInternals::Detach(go);
  if (parent) SceneInternals::AttachChild(go, parent);
  else SceneInternals::AttachRoot(go, scene);
  SceneInternals::SetSceneTree(go, scene);
  ++SceneInternals::parentGeneration;
  if (worldPositionStays) {
    // These run under the new parent, so the old world values turn into fitting local ones; a
    // world scale of 2 under a parent scale of 4 becomes 0.5.
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vector3 parentScale = parent ? parent->lossyScale() : Vector3::one();
    SetLocalScale(InverseScale(parentScale, worldScale));
  }
  SceneInternals::ParentChanged(go);
  SceneInternals::RefreshTree(go);
}

void Transform::DetachChildren() {
  // SetParent changes children_, so the loop runs over a copy.
  auto copy = children_;
  for (Transform* c : copy) c->SetParent(nullptr, true);
}

}  // namespace cv
