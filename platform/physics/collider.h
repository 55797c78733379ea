#pragma once
// A collision volume in a PhysicsWorld. Colliders are made and destroyed by
// their world; every setting is applied to the world at once, so a query made
// right after SetPose sees the new pose.
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace cv {

class Collider;
class PhysicsWorld;
struct ColliderBackend;

// Shapes are in the collider's local space; the collider's scale multiplies
// them the way a scaled object's colliders grow.
struct BoxShape {
  Vector3 center{};
  Vector3 size{1, 1, 1};
};

struct SphereShape {
  Vector3 center{};
  float radius = 0.5f;  // scaled by the largest scale component
};

enum class CapsuleDirection : std::int32_t { X = 0, Y = 1, Z = 2 };

struct CapsuleShape {
  Vector3 center{};
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included; below 2 * radius it is a sphere
  CapsuleDirection direction = CapsuleDirection::Y;
};

// Triangles index `vertices`, three indices each. A non-convex mesh is for
// static scenery: it cannot be a trigger and never overlaps another
// non-convex mesh. A convex mesh uses the hull of the vertices.
struct MeshData {
  std::vector<Vector3> vertices;
  std::vector<std::int32_t> triangles;
};

struct MeshShape {
  std::shared_ptr<const MeshData> mesh;
  bool convex = false;
};

using ColliderShape = std::variant<BoxShape, SphereShape, CapsuleShape, MeshShape>;

// Receives the trigger contacts of one collider. Both colliders of a pair are
// told, each with the other one.
class ITriggerListener {
 public:
  virtual ~ITriggerListener() = default;
  virtual void OnTriggerEnter(Collider& other) { (void)other; }
  virtual void OnTriggerStay(Collider& other) { (void)other; }
  virtual void OnTriggerExit(Collider& other) { (void)other; }
};

struct ColliderSettings {
  int layer = 0;
  bool isTrigger = false;
  bool enabled = true;
  // Colliders with the same non-zero body never touch each other (the parts of
  // one kinematic body).
  std::uint32_t body = 0;
  // A small fast mover (a bullet): kept out of the broadphase and tested
  // against the others each Step instead, so moving it costs nothing. Its
  // trigger events and query hits are those of any collider; probes never
  // touch each other.
  bool probe = false;
  Vector3 position{};
  Quaternion rotation{};
  Vector3 scale{1, 1, 1};
  void* userData = nullptr;
  ITriggerListener* listener = nullptr;
};

class Collider {
 public:
  Collider(const Collider&) = delete;
  Collider& operator=(const Collider&) = delete;
  ~Collider();

  // Unique in its world, in order of creation; orders the trigger events.
  std::uint32_t Id() const { return id_; }
  PhysicsWorld& World() const { return *world_; }

  const ColliderShape& Shape() const { return shape_; }
  // Returns false (and keeps the old shape) for a mesh without triangles or
  // with an index outside its vertices, or a non-convex mesh on a trigger.
  bool SetShape(const ColliderShape& shape);

  int Layer() const { return layer_; }
  void SetLayer(int layer);
  bool IsTrigger() const { return isTrigger_; }
  // Returns false for a non-convex mesh, which cannot be a trigger.
  bool SetTrigger(bool isTrigger);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  std::uint32_t Body() const { return body_; }
  void SetBody(std::uint32_t body);
  bool IsProbe() const { return probe_; }
  void SetProbe(bool probe);

  const Vector3& Position() const { return position_; }
  const Quaternion& Rotation() const { return rotation_; }
  const Vector3& Scale() const { return scale_; }
  // Moves the collider (a kinematic body is moved only this way).
  void SetPose(const Vector3& position, const Quaternion& rotation);
  void SetScale(const Vector3& scale);

  void* UserData() const { return userData_; }
  void SetUserData(void* data) { userData_ = data; }
  ITriggerListener* Listener() const { return listener_; }
  void SetListener(ITriggerListener* listener) { listener_ = listener; }

 private:
  friend class PhysicsWorld;
  Collider(PhysicsWorld& world, std::uint32_t id);

  PhysicsWorld* world_;
  std::uint32_t id_;
  ColliderShape shape_;
  int layer_ = 0;
  bool isTrigger_ = false;
  bool enabled_ = true;
  bool destroyed_ = false;
  bool probe_ = false;
  std::uint32_t body_ = 0;
  Vector3 position_{};
  Quaternion rotation_{};
  Vector3 scale_{1, 1, 1};
  void* userData_ = nullptr;
  ITriggerListener* listener_ = nullptr;
  std::unique_ptr<ColliderBackend> backend_;
};

}  // namespace cv
