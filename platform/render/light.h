#pragma once
// A light's settings. The drawing back end lights with the first enabled
// directional light; headless nothing is lit.
#include "platform/math/color.h"
#include "platform/scene/component.h"

namespace cv {

enum class LightType { Spot, Directional, Point, Area };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color = Color::white();
  float intensity = 1.0f;
  float range = 10.0f;
  float spotAngle = 30.0f;
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1.0f;
  int cullingMask = -1;
};

}  // namespace cv
