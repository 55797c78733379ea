#pragma once
// Base of every HUD element a controller may show, hide or spotlight.
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace cv {

class PlayerHudSubView : public Component {
 public:
  void SetVisibility(bool isVisible) { gameObject()->SetActive(isVisible); }
};

// Plain buttons and labels of the HUD.
class GenericHudSubView : public PlayerHudSubView {};

}  // namespace cv
