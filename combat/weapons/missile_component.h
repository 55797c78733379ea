#pragma once
// A homing missile as the targeting sees it: a scene object the target's
// missile list holds. The missile systems add the flight.
#include "platform/scene/game_object.h"

namespace cv {

class MissileComponent : public Component {};

}  // namespace cv
