/*
 * Makes a small single-colour sprite the first time a name is asked for and returns the registered
 * one afterwards.
 */
#include "clans/competition/plain_sprite.h"

#include <memory>

#include "platform/render/texture.h"

namespace cv {

SpritePtr PlainSprite(const std::string& name, const Color& color) {
  // The name alone decides: a later call with another colour gets the first picture.
  if (SpritePtr found = SpriteRegistry::Find(name)) return found;
  constexpr int kSide = 4;
  auto texture = std::make_shared<Texture2D>(kSide, kSide, true);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) texture->SetPixel(x, y, color);
  texture->Apply();
  SpritePtr sprite = Sprite::Create(texture, Rect(0.0f, 0.0f, kSide, kSide));
  sprite->SetName(name);
  SpriteRegistry::Register(sprite);
  return sprite;
}

}  // namespace cv
