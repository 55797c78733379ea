#pragma once
// The "GameplayView" template, authored in code over the stand-in HUD
// sprites (assets/sprites/hud_*.png): the stick on the left, the lever and
// the weapon buttons on the right, the scheme, lives, health and
// enhancement panel along the top.
#include <string>

#include "platform/math/color.h"
#include "platform/math/vector2.h"
#include "platform/render/sprite.h"

namespace cv {

class AnalogStickData;
class Image;
class Text;
class Transform;

constexpr int kEnhancementButtons = 4;

void RegisterGameplayViewTemplate();
// The stick's authored response: linear.
const AnalogStickData& AuthoredAnalogStickData();
// One stand-in HUD sprite by name, made once.
SpritePtr HudSprite(const char* name);
// A node drawn by a stand-in sprite, and a label, as the HUD's templates make them.
Image* HudSpriteImage(const std::string& name, Transform* parent, const char* sprite, Vector2 position, Vector2 size,
                      bool raycast = false);
Text* HudLabel(const std::string& name, Transform* parent, const std::string& text, Vector2 position, Vector2 size,
               int fontSize, const Color& color = Color::white());

}  // namespace cv
