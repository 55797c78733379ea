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
  // Detach unregisters, so walk a list of our own.
  const std::vector<ColliderComponent*> components = std::move(components_);
  components_.clear();
  for (ColliderComponent* c : components) c->Detach();
  if (gCurrent == this) {
    gCurrent = previous_;
  } else {
    for (Physics* p = gCurrent; p != nullptr; p = p->previous_)
      if (p->previous_ == this) {
        p->previous_ = previous_;
        break;
      }
  }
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
