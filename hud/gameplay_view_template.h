#pragma once
// The "GameplayView" template, authored in code over the stand-in HUD
// sprites (assets/sprites/hud_*.png): the stick on the left, the lever and
// the weapon buttons on the right, the scheme, lives, health and
// enhancement panel along the top.
#include "platform/render/sprite.h"

namespace cv {

class AnalogStickData;

constexpr int kEnhancementButtons = 4;

void RegisterGameplayViewTemplate();
// The stick's authored response: linear.
const AnalogStickData& AuthoredAnalogStickData();
// One stand-in HUD sprite by name, made once.
SpritePtr HudSprite(const char* name);

}  // namespace cv
