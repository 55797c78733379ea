/*
 * Stores optional pixels row by row in one vector, which is either empty or exactly width times
 * height long. The pixel methods rely on that size for their indexing, so each resize or
 * replacement keeps it.
 */
#include "platform/render/texture.h"

namespace cv {

Texture2D::Texture2D(int width, int height, bool keepPixels) : Texture(width, height) {
  if (keepPixels && width > 0 && height > 0)
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Color32(0, 0, 0, 0));
}

Color Texture2D::GetPixel(int x, int y) const {
  if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
  // Row-major index: in a texture 16 wide, x = 3, y = 2 is element 2 * 16 + 3 = 35.
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (pixels_.empty())
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color32(0, 0, 0, 0));
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = color;
}

void Texture2D::SetPixels32(std::vector<Color32> pixels) {
  // A vector of the wrong length is ignored and the old pixels stay.
  if (pixels.size() == static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) pixels_ = std::move(pixels);
}

bool Texture2D::Reinitialize(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  width_ = width;
  height_ = height;
  // Existing pixels are cleared, not rescaled; a texture without pixels stays without.
  if (!pixels_.empty())
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Color32(0, 0, 0, 0));
  return true;
}

std::shared_ptr<Texture2D> Texture2D::whiteTexture() {
  // One shared instance: a change to it shows for every holder.
  static std::shared_ptr<Texture2D> white = [] {
    auto t = std::make_shared<Texture2D>(4, 4, true);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) t->SetPixel(x, y, Color::white());
    t->SetName("WhiteTexture");
    return t;
  }();
  return white;
}

}  // namespace cv
