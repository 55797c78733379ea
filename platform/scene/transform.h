#pragma once
// Position, rotation and scale of a game object, relative to its parent, and
// the hierarchy (ordered children). The world position and rotation are
// computed through the parents on the first read after a change and kept
// until this transform or one above it moves (a simulation step reads them
// many times between two moves). The rotation is kept apart as well: it is a
// product down the chain, so a rotation read (or a world SetRotation) needs
// no walk of the positions above.
#include <string_view>
#include <vector>

#include "platform/math/matrix4x4.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/scene/component.h"

namespace cv {

enum class Space { World, Self };

class Transform final : public Component {
 public:
  Transform();

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    Moved();
  }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q) {
    localRotation_ = q.normalized();
    turnKnown_ = false;
    Moved();
  }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s) {
    localScale_ = s;
    Moved();
  }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(const Vector3& e) {
    localRotation_ = Quaternion::Euler(e);
    turnKnown_ = false;
    Moved();
  }

  Vector3 position() const {
    if (!worldKnown_) KnowWorld();
    return worldPosition_;
  }
  void SetPosition(const Vector3& p);
  Quaternion rotation() const {
    if (!rotationKnown_) KnowRotation();
    return worldRotation_;
  }
  void SetRotation(const Quaternion& q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
  // Product of the scales up the hierarchy (exact without rotated non-uniform scale).
  Vector3 lossyScale() const;
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
  }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  // Turns the object so that its forward is the given direction.
  void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }

  // The whole chain of parents: local to world, and its inverse.
  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 TransformVector(const Vector3& v) const;
  Vector3 InverseTransformVector(const Vector3& v) const;

  void Translate(const Vector3& delta, Space relativeTo = Space::Self);
  void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
  void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());
  void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  // With worldPositionStays the world pose is kept; otherwise the local
  // values are kept. nullptr makes it a root of its scene; a parent in
  // another scene moves the object to that scene.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // Path of child names separated by '/', e.g. "Panel/Title".
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* other) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  void DetachChildren();

  std::unique_ptr<Component> Clone() const override;

 private:
  friend class GameObject;
  friend struct SceneInternals;
  // The local pose or the parent changed: forgets the world pose here and
  // below. A transform whose world pose (or rotation) is known has every
  // parent's known, so the walk stops at one that knows neither.
  void Moved();
  void KnowWorld() const;
  void KnowRotation() const;

  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  mutable Vector3 worldPosition_;
  mutable Quaternion worldRotation_;
  // worldKnown_: position and rotation; rotationKnown_: the rotation alone
  // (always true when worldKnown_ is).
  mutable bool worldKnown_ = false;
  mutable bool rotationKnown_ = false;
  // The local rotation's matrix terms, as its product with a vector works
  // them out: every world-pose read takes a point through each parent, and
  // most parents keep their rotation from one read to the next.
  mutable float turn_[9] = {};
  mutable bool turnKnown_ = false;
};

}  // namespace cv
