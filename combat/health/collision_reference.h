#pragma once
// On a model's trigger collider: whose health a weapon that hits this
// collider lowers (`owner`), and a relay of every collider that enters the
// trigger (the jet's crash detection listens to it).
#include "platform/core/event.h"
#include "platform/physics/collider_components.h"
#include "platform/scene/game_object.h"

namespace cv {

class CollisionReference : public Component, public ITriggerHandler {
 public:
  Ref<GameObject> owner;
  Event<ColliderComponent&> OnTriggerEntered;

  void OnTriggerEnter(ColliderComponent& other) override { OnTriggerEntered.Raise(other); }
};

}  // namespace cv
