#pragma once
// A press switches a scene object between active and inactive. It needs a
// raycast target (an image) on its object or below it to be pressed.
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/event_system.h"

namespace cv {

class ToggleActiveButton : public Component, public IPointerDownHandler {
 public:
  Ref<GameObject> target;

  void OnPointerDown(PointerEventData& e) override;
};

}  // namespace cv
