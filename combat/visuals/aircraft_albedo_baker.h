#pragma once
// Bakes a paint job and up to four decals into a model's albedo, once, on
// the graphics device, instead of layering them every frame. The decals
// first go into a 512 x 512 atlas, one 256 x 256 quadrant per slot (slots 0
// and 1 share one half, left and right, 2 and 3 the other), then one pass
// over the target combines the unpainted albedo, the tiled pattern and the
// atlas looked up through the model's decal map.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/math/vector2.h"
#include "platform/render/command_buffer.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace cv {

class AircraftAlbedoBaker {
 public:
  static constexpr float DefaultPaintJobScale = 2.0f;
  static constexpr int AtlasSize = 512;

  struct Params {
    std::shared_ptr<RenderTexture> Target;  // required
    std::shared_ptr<Texture> Albedo;        // required
    std::shared_ptr<Texture> PaintJob;
    float PaintJobScale = DefaultPaintJobScale;
    std::shared_ptr<Texture> UvMap;
    // None, or exactly 4 slots, each optional.
    std::optional<std::vector<std::shared_ptr<Texture>>> Decals;
  };

  AircraftAlbedoBaker() = delete;

  // Queues the bake and submits it before returning. A missing target or
  // albedo, or a decal list that is not 4 long, is logged and bakes nothing.
  static void BakeAlbedo(const Params& param);
  static GraphicsFormat GetCompatibleFormat(RenderTextureFormat renderTextureFormat, RenderTextureReadWrite readWrite);

  // Each slot's quadrant in the atlas, in 256-pixel units, for the device's
  // texture-coordinate origin.
  static std::array<Vector2, 4> Offsets();
  // The command buffer of the last bake (for tests).
  static const CommandBuffer& LastCommands();
};

}  // namespace cv
