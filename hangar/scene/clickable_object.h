#pragma once
// Makes a 3D object with a collider clickable through the event system's
// pointer click (a PhysicsRaycaster on the camera casts the pointer's ray).
// A click raises Clicked and blocks further clicks for 100 ms of real time,
// against double clicks. Enabling or disabling the component does the same
// to its collider, so a disabled clickable object lets rays pass.
#include "platform/core/event.h"
#include "platform/physics/collider_components.h"
#include "platform/scene/component.h"
#include "platform/ui/event_system.h"

namespace cv {

class ClickableObject : public Component, public IPointerClickHandler {
 public:
  static constexpr float BlockSeconds = 0.1f;

  // The collider on the same object when left empty.
  Ref<ColliderComponent> collider;
  bool blocked = false;
  Event<> Clicked;

  void OnPointerClick(PointerEventData& e) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace cv
