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
  std::vector<ColliderComponent*> components = std::move(components_);
  components.insert(components.end(), ownerPosed_.begin(), ownerPosed_.end());
  components_.clear();
  ownerPosed_.clear();
  queued_.clear();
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

void Physics::Register(ColliderComponent* component) {
  if (component->posedByOwner_) {
    component->ownerSlot_ = ownerPosed_.size();
    ownerPosed_.push_back(component);
  } else {
    components_.push_back(component);
  }
}

void Physics::Unregister(ColliderComponent* component) {
  auto drop = [component](std::vector<ColliderComponent*>& list) {
    list.erase(std::remove(list.begin(), list.end(), component), list.end());
  };
  if (component->posedByOwner_) {
    // Their order means nothing (the walk leaves them out), and hundreds of
    // bullets come and go: the last one takes the slot.
    const std::size_t slot = component->ownerSlot_;
    if (slot < ownerPosed_.size() && ownerPosed_[slot] == component) {
      ownerPosed_[slot] = ownerPosed_.back();
      ownerPosed_[slot]->ownerSlot_ = slot;
      ownerPosed_.pop_back();
    }
  } else {
    drop(components_);
  }
  if (component->poseQueued_) {
    drop(queued_);
    component->poseQueued_ = false;
  }
}

void Physics::SyncTransforms() {
  for (ColliderComponent* c : components_) c->Sync();
  // Taking a pose calls nothing back, so the list cannot change meanwhile.
  for (ColliderComponent* c : queued_) {
    c->poseQueued_ = false;
    c->SyncPose();
  }
  queued_.clear();
}

void Physics::Simulate() {
  SyncTransforms();
  world_.Step();
}

}  // namespace cv
