#pragma once
// The control-surface and engine values the flight systems leave each tick
// for the jet's animation (which smooths and draws them).
#include "platform/scene/game_object.h"

namespace cv {

struct AnimationValues {
  float elevatorRotation = 0.0f;
  float flapLeftRotation = 0.0f;
  float flapRightRotation = 0.0f;
  float rudderRotation = 0.0f;
  float afterBurnIntensity = 0.0f;
  float thrustChangeSpeed = 0.0f;
  bool isBraking = false;
};

class AnimationComponent : public Component, public AnimationValues {};

}  // namespace cv
