#pragma once
// Scene components over the physics world: colliders that take their game
// object's world pose, scale and layer, and a kinematic Rigidbody that joins
// the colliders below it into one body. A collider exists in the world while
// its component is enabled and its object active; it registers with the
// current Physics (physics.h), and trigger contacts reach every component of
// its object (and of its Rigidbody's object) that implements ITriggerHandler,
// enabled or not. A live collider keeps the link to its Rigidbody, renewed
// when the hierarchy above it changes or a Rigidbody comes or goes.
#include <cstdint>
#include <memory>

#include <optional>

#include "platform/math/vector3.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/component.h"

namespace cv {

class ColliderComponent;
class Physics;
class Rigidbody;

class ITriggerHandler {
 public:
  virtual ~ITriggerHandler() = default;
  virtual void OnTriggerEnter(ColliderComponent& other) { (void)other; }
  virtual void OnTriggerStay(ColliderComponent& other) { (void)other; }
  virtual void OnTriggerExit(ColliderComponent& other) { (void)other; }
};

class ColliderComponent : public Component {
 public:
  ColliderComponent() = default;
  // A copy has the settings, not the world collider.
  ColliderComponent(const ColliderComponent& other);
  ~ColliderComponent() override;

  // The component behind a world collider; null for colliders made directly
  // in a world.
  static ColliderComponent* Of(const Collider* collider);

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool value);
  // A small fast mover (see ColliderSettings::probe).
  bool isProbe() const { return isProbe_; }
  void SetIsProbe(bool value);
  // Posed only when its owner says it moved (PoseChanged), not by the sync
  // walk over every collider: for movers that move every tick, like
  // bullets. Its layer and scale stay those it had when it went live.
  bool posedByOwner() const { return posedByOwner_; }
  void SetPosedByOwner(bool value);
  // The Transform moved: the next sync takes its pose. Only for colliders
  // posed by their owner; the others are synced anyway.
  void PoseChanged();
  // The world collider while the component is live, else null.
  Collider* collider() const { return collider_; }
  Rigidbody* attachedRigidbody() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override { RefreshBody(); }
  virtual ColliderShape MakeShape() const = 0;
  // Pushes a changed shape setting to the live collider.
  void ShapeChanged();

 private:
  friend class Physics;
  friend class Rigidbody;
  // The world collider's listener; also how Of() knows a component's collider.
  struct Relay final : ITriggerListener {
    explicit Relay(ColliderComponent* owner) : owner(owner) {}
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    ColliderComponent* owner;
  };
  template <typename Fn>
  void Deliver(Collider& other, Fn fn);
  void Attach();
  void Sync();
  void SyncPose();
  void Detach();
  // Looks the Rigidbody up again and gives the live collider its body.
  void RefreshBody();

  Relay relay_{this};
  bool isTrigger_ = false;
  bool isProbe_ = false;
  bool posedByOwner_ = false;
  bool poseQueued_ = false;  // in the physics' list of poses to take
  std::size_t ownerSlot_ = 0;  // its place in the physics' owner-posed list
  Physics* physics_ = nullptr;
  Collider* collider_ = nullptr;
  Ref<Rigidbody> body_;  // while live
};

class BoxCollider final : public ColliderComponent {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(const Vector3& v) { center_ = v; ShapeChanged(); }
  Vector3 size() const { return size_; }
  void SetSize(const Vector3& v) { size_ = v; ShapeChanged(); }

 protected:
  ColliderShape MakeShape() const override { return BoxShape{center_, size_}; }

 private:
  Vector3 center_{};
  Vector3 size_{1, 1, 1};
};

class SphereCollider final : public ColliderComponent {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(const Vector3& v) { center_ = v; ShapeChanged(); }
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; ShapeChanged(); }

 protected:
  ColliderShape MakeShape() const override { return SphereShape{center_, radius_}; }

 private:
  Vector3 center_{};
  float radius_ = 0.5f;
};

class CapsuleCollider final : public ColliderComponent {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(const Vector3& v) { center_ = v; ShapeChanged(); }
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; ShapeChanged(); }
  float height() const { return height_; }
  void SetHeight(float h) { height_ = h; ShapeChanged(); }
  // 0 = X, 1 = Y, 2 = Z.
  int direction() const { return static_cast<int>(direction_); }
  void SetDirection(int axis) {
    if (axis < 0 || axis > 2) return;
    direction_ = static_cast<CapsuleDirection>(axis);
    ShapeChanged();
  }

 protected:
  ColliderShape MakeShape() const override { return CapsuleShape{center_, radius_, height_, direction_}; }

 private:
  Vector3 center_{};
  float radius_ = 0.5f;
  float height_ = 2.0f;
  CapsuleDirection direction_ = CapsuleDirection::Y;
};

// Without a mesh (or with one the world refuses) it takes no part.
class MeshCollider final : public ColliderComponent {
 public:
  const std::shared_ptr<const MeshData>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<const MeshData> mesh) { mesh_ = std::move(mesh); ShapeChanged(); }
  bool convex() const { return convex_; }
  void SetConvex(bool value) { convex_ = value; ShapeChanged(); }

 protected:
  ColliderShape MakeShape() const override { return MeshShape{mesh_, convex_}; }

 private:
  std::shared_ptr<const MeshData> mesh_;
  bool convex_ = false;
};

// Axes a body may not move along or turn about; code that steps bodies
// itself honours them.
struct RigidbodyConstraints {
  static constexpr std::int32_t None = 0;
  static constexpr std::int32_t FreezePositionX = 2;
  static constexpr std::int32_t FreezePositionY = 4;
  static constexpr std::int32_t FreezePositionZ = 8;
  static constexpr std::int32_t FreezeRotationX = 16;
  static constexpr std::int32_t FreezeRotationY = 32;
  static constexpr std::int32_t FreezeRotationZ = 64;
  static constexpr std::int32_t FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
  static constexpr std::int32_t FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
  static constexpr std::int32_t FreezeAll = FreezePosition | FreezeRotation;
};

// A body's dynamic state: velocity, spin, mass, gravity use and axis
// constraints. The world never integrates a body, kinematic or not: it goes
// where its Transform is put, and code that wants it to move steps it by
// hand once per fixed step (the object-sync toolkit's manual step).
class Rigidbody final : public Component {
 public:
  // A force over one fixed step (unit mass), in world space.
  void AddForce(const Vector3& force);
  // A torque over one fixed step, in the body's own axes.
  void AddRelativeTorque(const Vector3& torque);
  Vector3 velocity;
  Vector3 angularVelocity;  // world space, radians per second

  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool value) { isKinematic_ = value; }
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool value) { useGravity_ = value; }
  float mass() const { return mass_; }
  void SetMass(float value) { if (value > 0.0f) mass_ = value; }
  std::int32_t constraints() const { return constraints_; }
  void SetConstraints(std::int32_t flags) { constraints_ = flags & RigidbodyConstraints::FreezeAll; }
  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);

  // Sweeps this body's live colliders, from their poses at the Transform plus
  // `startOffset`, along `direction`; the nearest hit on anything else.
  std::optional<RaycastHit> SweepTest(const Vector3& direction, float maxDistance = PhysicsWorld::MaxQueryDistance,
                                      const Vector3& startOffset = {},
                                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Shared by the colliders of this body; never 0.
  std::uint32_t BodyId() const { return static_cast<std::uint32_t>(GetInstanceID() & 0x7FFFFFFFu) | 0x80000000u; }

 protected:
  // The colliders below take this body, or the next one up once it is gone.
  void Awake() override { RelinkColliders(); }
  void OnDestroy() override { RelinkColliders(); }

 private:
  void RelinkColliders();

  bool isKinematic_ = true;
  bool useGravity_ = false;
  float mass_ = 1.0f;
  std::int32_t constraints_ = RigidbodyConstraints::None;
};

}  // namespace cv
