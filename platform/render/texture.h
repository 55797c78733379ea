#pragma once
// Textures hold their size and, for Texture2D, optional pixels; the drawing
// back end uploads them on first draw (and again after Apply). Shared by
// pointer, like the engine's assets.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/vector2.h"

namespace cv {

class Material;

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror };

class Texture {
 public:
  Texture(int width, int height) : width_(width), height_(height) {}
  virtual ~Texture() = default;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  // Size of one texel in UV units.
  Vector2 texelSize() const {
    return {width_ > 0 ? 1.0f / static_cast<float>(width_) : 0.0f, height_ > 0 ? 1.0f / static_cast<float>(height_) : 0.0f};
  }

 protected:
  int width_;
  int height_;
  std::string name_;
};

class Texture2D final : public Texture {
 public:
  // Pixels are kept only when asked for (most textures are stand-ins).
  Texture2D(int width, int height, bool keepPixels = false);

  bool hasPixels() const { return !pixels_.empty(); }
  // Out-of-range reads give clear; writes allocate the pixels on first use.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& color);
  std::vector<Color32> GetPixels32() const { return pixels_; }
  void SetPixels32(std::vector<Color32> pixels);
  // Counts uploads, so tests can see that a texture was (not) redrawn.
  void Apply() { ++applyCount_; }
  int applyCount() const { return applyCount_; }
  bool Reinitialize(int width, int height);

  // The engine's plain white texture.
  static std::shared_ptr<Texture2D> whiteTexture();

 private:
  std::vector<Color32> pixels_;
  int applyCount_ = 0;
};

enum class RenderTextureFormat { ARGB32, Default, Depth, ARGBHalf, RHalf, R8 };

class RenderTexture final : public Texture {
 public:
  RenderTexture(int width, int height, int depthBits = 24, RenderTextureFormat format = RenderTextureFormat::ARGB32)
      : Texture(width, height), depth_(depthBits), format_(format) {}

  int depth() const { return depth_; }
  RenderTextureFormat format() const { return format_; }
  bool Create() {
    created_ = true;
    return true;
  }
  void Release() { created_ = false; }
  bool IsCreated() const { return created_; }
  // Throws the contents away; counts, so tests can see redraws.
  void DiscardContents() { ++discardCount_; }
  int discardCount() const { return discardCount_; }
  // Blits that wrote into this texture; the last one's source and a copy of
  // its material, which the drawing back end runs when it next draws the
  // texture (a shader it does not know leaves the contents as they were).
  int blitCount = 0;
  std::shared_ptr<Texture> blitSource;
  std::shared_ptr<const Material> blitMaterial;

 private:
  int depth_;
  RenderTextureFormat format_;
  bool created_ = false;
  int discardCount_ = 0;
};

}  // namespace cv
