#pragma once
// Flat-colour pictures for the competition screens' backgrounds, made once
// per name and kept in the sprite registry.
#include <string>

#include "platform/math/color.h"
#include "platform/render/sprite.h"

namespace cv {

SpritePtr PlainSprite(const std::string& name, const Color& color);

}  // namespace cv
