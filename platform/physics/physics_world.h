#pragma once
// A collision world: colliders, a layer collision matrix, trigger events and
// ray, sphere and overlap queries. No dynamics: every body is kinematic and
// moves only when its pose is set; the gravity setting is for code that
// steps bodies itself. Several worlds may live side by side (one
// per scene or match); each is used from one thread.
//
// Trigger events. Step() finds every pair of enabled colliders that overlap,
// of which at least one is a trigger, whose layers collide and which are not
// parts of one body. Against the pairs of the previous step it raises, in this
// order: OnTriggerExit for pairs that ended, OnTriggerEnter for new pairs,
// OnTriggerStay for pairs that go on; within each kind pairs go by the lower
// collider id, then the higher, and the lower collider's listener is called
// first. A collider that is disabled (or moved to a layer that no longer
// collides) leaves its pairs with OnTriggerExit on the next step; a destroyed
// collider leaves them silently.
//
// Fast movers. Overlaps are tested only at the poses of each step, so a small
// sphere that moves farther than the thickness of what it crosses can jump
// over it. Movers like bullets should, each tick, SphereCastAll from the old
// position along the motion over its length (with their radius and the mask
// they strike, e.g. mask & CollisionMask(their layer)) and treat the first hit
// they accept as the contact, then set the new pose.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/physics_layers.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace cv {

enum class QueryTriggerInteraction : std::int32_t { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point{};   // on the surface hit
  Vector3 normal{};  // of that surface, unit length
  float distance = 0;  // along the ray or the sweep
};

struct PhysicsWorldBackend;

class PhysicsWorld {
 public:
  // Queries with an infinite (or larger) distance stop here.
  static constexpr float MaxQueryDistance = 100000.0f;

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Null when the shape is rejected (see Collider::SetShape) or the mesh is a
  // non-convex trigger.
  Collider* CreateCollider(const ColliderShape& shape, const ColliderSettings& settings = {});
  // Safe inside trigger callbacks: the collider stops taking part at once and
  // is freed later, never during the callbacks of a step.
  void DestroyCollider(Collider* collider);
  std::size_t ColliderCount() const;

  // Layer collision matrix; every pair collides at first.
  void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  bool GetIgnoreLayerCollision(int layer1, int layer2) const;
  // The layers that collide with `layer`.
  std::int32_t CollisionMask(int layer) const;

  // Whether queries with UseGlobal hit triggers (true at first).
  bool QueriesHitTriggers() const { return queriesHitTriggers_; }
  void SetQueriesHitTriggers(bool value) { queriesHitTriggers_ = value; }

  // Downwards 9.81 at first.
  const Vector3& Gravity() const { return gravity_; }
  void SetGravity(const Vector3& g) { gravity_ = g; }

  // Finds overlaps and raises the trigger events (see above).
  void Step();

  // Rays and casts ignore colliders they start inside (the *All forms report
  // those a sphere cast starts in at distance 0, point zero, normal against the
  // direction). Direction need not be unit length; a zero direction, a
  // non-positive distance or radius, or a non-finite input finds nothing.
  std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                    float maxDistance = MaxQueryDistance,
                                    std::int32_t layerMask = LayerMask::AllLayers,
                                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider the ray crosses, once each, nearest first.
  std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                     float maxDistance = MaxQueryDistance,
                                     std::int32_t layerMask = LayerMask::AllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  std::optional<RaycastHit> SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                                       float maxDistance = MaxQueryDistance,
                                       std::int32_t layerMask = LayerMask::AllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                        float maxDistance = MaxQueryDistance,
                                        std::int32_t layerMask = LayerMask::AllLayers,
                                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Sweeps the enabled solid convex colliders of `body`, each from its pose
  // plus `offset`, along the direction; the nearest hit on another body's
  // collider whose layer collides with the swept one's. Colliders a swept
  // shape starts inside are not reported.
  std::optional<RaycastHit> SweepBody(std::uint32_t body, const Vector3& offset, const Vector3& direction,
                                      float maxDistance = MaxQueryDistance,
                                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders touching the sphere, in id order.
  std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                       std::int32_t layerMask = LayerMask::AllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

 private:
  friend class Collider;
  friend struct PhysicsWorldBackend;
  struct Query;

  bool Collides(int layer1, int layer2) const;
  // Keeps the probe list and the per-layer probe counts (delta +1 or -1).
  void CountProbe(Collider& collider, int delta);
  std::int32_t ProbeLayers() const { return probeLayers_; }
  void AddProbePairs(std::vector<std::uint64_t>& pairs);
  bool CanPair(const Collider& a, const Collider& b) const;
  void Refilter(Collider& collider);  // re-enters the broadphase after a filter change
  void UpdatePose(Collider& collider);
  // Drops the destroyed colliders from the list once they are a quarter of
  // it, outside trigger callbacks.
  void FreeDestroyed();
  bool RebuildShape(Collider& collider, const ColliderShape& shape, bool isTrigger);
  bool Accepts(const Query& query, const Collider& collider) const;
  bool PrepareRay(const Vector3& origin, const Vector3& direction, float maxDistance, std::int32_t layerMask,
                  QueryTriggerInteraction triggers, Query& query);
  void Cast(const Query& query, bool all, std::vector<RaycastHit>& result);
  void OverlapInto(const Vector3& center, float radius, std::int32_t layerMask, QueryTriggerInteraction triggers,
                   std::vector<Collider*>& found);

  std::unique_ptr<PhysicsWorldBackend> backend_;
  std::vector<std::unique_ptr<Collider>> colliders_;  // by id order
  std::size_t destroyedKept_ = 0;  // destroyed colliders still in `colliders_`
  std::uint32_t collisionRows_[PhysicsLayer::Count];
  std::vector<std::uint64_t> pairs_;  // sorted (low id << 32 | high id) of the last step
  std::vector<Collider*> probes_;     // live probes, by id order
  std::int32_t probeCounts_[PhysicsLayer::Count] = {};
  std::int32_t probeLayers_ = 0;      // the layers that hold a live probe
  std::uint32_t nextId_ = 1;
  bool queriesHitTriggers_ = true;
  Vector3 gravity_{0.0f, -9.81f, 0.0f};
  bool dispatching_ = false;
};

}  // namespace cv
