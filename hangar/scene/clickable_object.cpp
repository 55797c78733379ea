/*
 * Passes the component's enabled state on to its collider, and turns a pointer click into one
 * event followed by a short block that a delayed action lifts.
 */
#include "hangar/scene/clickable_object.h"

#include "app/helpers/async_utils.h"
#include "platform/scene/game_object.h"

namespace cv {

void ClickableObject::Awake() {
  if (!collider) collider = GetComponent<ColliderComponent>();
}

void ClickableObject::OnEnable() {
  if (collider) collider->SetEnabled(true);
}

void ClickableObject::OnDisable() {
  if (collider) collider->SetEnabled(false);
}

void ClickableObject::OnPointerClick(PointerEventData& /*e*/) {
  if (blocked) return;
  Clicked.Raise();
  blocked = true;
  // The callback may run after the object is gone, so it holds a Ref and checks it instead of
  // capturing this.
  Ref<ClickableObject> self = this;
  AsyncUtils::DelayAction([self] {
    if (self) self->blocked = false;
  }, BlockSeconds);
}

}  // namespace cv
