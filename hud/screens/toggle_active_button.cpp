/*
 * Flips the target as the pointer goes down, without waiting for release.
 */
#include "hud/screens/toggle_active_button.h"

namespace cv {

void ToggleActiveButton::OnPointerDown(PointerEventData& /*e*/) {
  if (GameObject* object = target.Get()) object->SetActive(!object->activeSelf());
}

}  // namespace cv
