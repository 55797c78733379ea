/*
 * Queues screenshot requests until a drawn frame is handed to Complete, and encodes textures as
 * JPG. SetDrawing says whether frames will come; without drawing, requests are answered with null,
 * so callers must handle a null texture. Callbacks run inside the call that answers them.
 */
#include "platform/render/screen_capture.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace cv {
namespace {
struct Captures {
  bool drawing = false;
  std::vector<ScreenCapture::Done> pending;
};
Captures& C() {
  static Captures c;
  return c;
}
}  // namespace

void ScreenCapture::CaptureScreenshotAsTexture(Done done) {
  if (!done) return;
  // With no frame to wait for, the answer comes before this function returns.
  if (!C().drawing) {
    done(nullptr);
    return;
  }
  C().pending.push_back(std::move(done));
}

void ScreenCapture::SetDrawing(bool drawing) {
  // The flag drops before the queue is answered, so a callback that asks again gets null at once
  // instead of waiting in the queue.
  C().drawing = drawing;
  if (!drawing) Complete(nullptr);
}
bool ScreenCapture::drawing() { return C().drawing; }
bool ScreenCapture::HasPending() { return !C().pending.empty(); }

void ScreenCapture::Complete(const std::shared_ptr<Texture2D>& frame) {
  // A callback may ask for the next frame: it waits for that one.
  auto waiting = std::move(C().pending);
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  C().pending.clear();
  for (auto& done : waiting) done(frame);
}

std::vector<std::uint8_t> ImageConversion::EncodeToJPG(const Texture2D& texture, int quality) {
  if (!texture.hasPixels()) return {};
  const auto pixels = texture.GetPixels32();
  const int w = texture.width(), h = texture.height();
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler must be in place before jpeg_create_compress, which may already report
  // through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer and zero size the library allocates and grows the output itself; the caller
  // frees it with free.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 4;
  // Must be set before jpeg_set_defaults, which picks its settings from the input colour space.
  // Pixels are read as four bytes each, and the alpha is not stored.
  info.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // Texture rows run from the bottom; a JPG's from the top.
  while (info.next_scanline < info.image_height) {
    // For a height of 1080, scanline 0 reads row 1079 and scanline 1079 reads row 0.
    const std::size_t row = static_cast<std::size_t>(h - 1 - static_cast<int>(info.next_scanline));
    JSAMPROW line = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(&pixels[row * static_cast<std::size_t>(w)]));
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Read after jpeg_finish_compress, which flushes the data and sets the final pointer and size.
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

}  // namespace cv
