#include "platform/physics/physics.h"

#include <algorithm>

#include "platform/physics/collider_components.h"

namespace cv {
namespace {
Physics* gCurrent = nullptr;
}  // namespace

Physics::Physics() : previous_(gCurrent) { gCurrent = this; }

Physics::~Physics() {
  // Components outliving their physics let go of their colliders quietly.
  for (ColliderComponent* c : components_) c->Detach();
  components_.clear();
  if (gCurrent == this) gCurrent = previous_;
}

Physics* Physics::Current() { return gCurrent; }

void Physics::Register(ColliderComponent* component) { components_.push_back(component); }

void Physics::Unregister(ColliderComponent* component) {
  components_.erase(std::remove(components_.begin(), components_.end(), component), components_.end());
}

void Physics::SyncTransforms() {
  for (ColliderComponent* c : components_) c->Sync();
}

void Physics::Simulate() {
  SyncTransforms();
  world_.Step();
}

}  // namespace cv
