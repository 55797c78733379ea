#pragma once
// Sprites: a named region of a texture. The registry maps names to sprites
// so that data (clan badges, flags, rich-text icons) can name them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/rect.h"
#include "platform/render/texture.h"

namespace cv {

class Sprite {
 public:
  // rect in texels; pivot in 0..1 of the rect.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, const Rect& rect,
                                        const Vector2& pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f);
  // A stand-in with its own texture of the given size.
  static std::shared_ptr<Sprite> Create(std::string name, int width = 64, int height = 64);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  Vector2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  // Borders for sliced images (left, bottom, right, top).
  float border[4] = {0, 0, 0, 0};

 private:
  std::string name_;
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixelsPerUnit_ = 100.0f;
};

using SpritePtr = std::shared_ptr<Sprite>;

// Process-wide sprites by name (an atlas of the packaged assets).
class SpriteRegistry {
 public:
  static void Register(const SpritePtr& sprite);
  static void Register(const std::string& name, const SpritePtr& sprite);
  static SpritePtr Find(const std::string& name);
  static bool Contains(const std::string& name);
  static void Remove(const std::string& name);
  static void Clear();
  static std::vector<std::string> Names();
};

}  // namespace cv
