#pragma once
// Screen capture and picture encoding. A capture asks for the next frame the
// drawing back end draws; `done` gets it as a texture with pixels (rows from
// the bottom) once it is drawn. With nothing drawing (headless) there is no
// picture: `done` gets null at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/render/texture.h"

namespace cv {

class ScreenCapture {
 public:
  using Done = std::function<void(std::shared_ptr<Texture2D>)>;
  static void CaptureScreenshotAsTexture(Done done);

  // --- The drawing back end ---
  // Whether frames are drawn (captures wait for one) or not (they fail at once).
  static void SetDrawing(bool drawing);
  static bool drawing();
  static bool HasPending();
  // Hands every waiting capture the frame just drawn.
  static void Complete(const std::shared_ptr<Texture2D>& frame);
};

class ImageConversion {
 public:
  // JPG of a texture's pixels, quality 1..100; empty for a texture without pixels.
  static std::vector<std::uint8_t> EncodeToJPG(const Texture2D& texture, int quality = 75);
};

}  // namespace cv
