#pragma once
// The physics of a running game: one PhysicsWorld for the scene components
// (collider_components.h). Whoever owns the Runtime makes one Physics next to
// it; the last one made is current until it is gone (then the one before).
// Simulate() copies every live collider's Transform into the world and raises
// the trigger events; the owner calls it after moving things (the match once
// per tick, after the bullets moved). Queries see the poses of the last sync.
// Colliders posed by their owner (ColliderComponent::SetPosedByOwner) are
// left out of the walk and take their pose only when the owner said it moved.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/physics/physics_world.h"

namespace cv {

class ColliderComponent;

class Physics {
 public:
  Physics();
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // Null when none exists.
  static Physics* Current();

  PhysicsWorld& World() { return world_; }

  // Copies poses, scales, layers and bodies of the live collider components.
  void SyncTransforms();
  // SyncTransforms, then the world's Step.
  void Simulate();

  void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true) {
    world_.IgnoreLayerCollision(layer1, layer2, ignore);
  }
  bool GetIgnoreLayerCollision(int layer1, int layer2) const { return world_.GetIgnoreLayerCollision(layer1, layer2); }

 private:
  friend class ColliderComponent;
  void Register(ColliderComponent* component);
  void Unregister(ColliderComponent* component);

  PhysicsWorld world_;
  std::vector<ColliderComponent*> components_;  // synced by the walk
  std::vector<ColliderComponent*> ownerPosed_;  // posed when their owner says, in no order
  std::vector<ColliderComponent*> queued_;      // owner-posed that moved since the last sync
  Physics* previous_ = nullptr;
};

}  // namespace cv
