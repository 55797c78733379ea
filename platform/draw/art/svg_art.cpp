/*
 * Turns SVG files into straight-alpha RGBA pictures, with librsvg reading and drawing them and
 * cairo holding the pixels. Both functions that take a path get their handle from one helper,
 * which logs a failed read; after that they own the handle and release it on each way out.
 * RasterSize is plain arithmetic that links them: it takes the size SvgSize reports and gives one
 * to pass to RasteriseSvg.
 */
#include "platform/draw/art/svg_art.h"

#include <algorithm>
#include <filesystem>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "platform/core/console.h"

namespace cv::draw {

namespace {

// The art's handle, or null with the reason logged.
RsvgHandle* OpenSvg(const std::string& path) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!handle) {
    Console::LogError("[Draw] Cannot read the art " + path + ": " + (error ? error->message : "unknown error"));
    if (error) g_error_free(error);
  }
  return handle;
}

}  // namespace

bool SvgSize(const std::string& path, int& width, int& height) {
  RsvgHandle* handle = OpenSvg(path);
  if (!handle) return false;
  double w = 0, h = 0;
  // Sizes under one pixel count as no size, so the rounding below gives at least 1. On failure the
  // caller's width and height stay as they were.
  const bool sized = rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && w >= 1 && h >= 1;
  g_object_unref(handle);
  if (!sized) {
    Console::LogError("[Draw] The art " + path + " has no width and height");
    return false;
  }
  width = static_cast<int>(w + 0.5);
  height = static_cast<int>(h + 0.5);
  return true;
}

// The inputs are copies, so a caller may pass the same variables as inputs and outputs. For 20x10
// with longest 512 the scale is 25.6, giving 512x256. For 1000x1 with longest 100 the height
// rounds to 0 and is raised to 1.
void RasterSize(int width, int height, int longest, int& outWidth, int& outHeight) {
  width = std::max(1, width);
  height = std::max(1, height);
  const double scale = static_cast<double>(longest) / std::max(width, height);
  outWidth = std::max(1, static_cast<int>(width * scale + 0.5));
  outHeight = std::max(1, static_cast<int>(height * scale + 0.5));
}

bool RasteriseSvg(const std::string& path, int width, int height, Picture& picture) {
  std::error_code ec;
  // The error_code overload keeps a failed lookup from throwing. A folder is refused here too.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  if (width <= 0 || height <= 0 || width > static_cast<int>(kMaxPictureSide) ||
      height > static_cast<int>(kMaxPictureSide)) {
    Console::LogError("[Draw] Cannot draw " + path + " at " + std::to_string(width) + "x" + std::to_string(height));
    return false;
  }
  RsvgHandle* handle = OpenSvg(path);
  if (!handle) return false;
  GError* error = nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
  cairo_destroy(cr);
  // Pending drawing must reach the memory before the pixels are read directly.
  cairo_surface_flush(surface);
  if (!drawn) {
    Console::LogError("[Draw] Cannot draw the art " + path + ": " + (error ? error->message : "unknown error"));
    if (error) g_error_free(error);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return false;
  }
  // The picture is first touched here, so a failed call leaves its old contents.
  picture.width = width;
  picture.height = height;
  picture.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Cairo may pad its rows, so they are stepped by stride, while the output rows are packed at
  // width * 4 bytes.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      // Cairo keeps premultiplied native-endian ARGB; textures want straight RGBA.
      const std::uint32_t argb = row[x];
      const unsigned a = (argb >> 24) & 0xff;
      // Divides the alpha back out, rounding to nearest: c = 64 with a = 128 gives (16320 + 64) /
      // 128 = 128. Zero alpha would divide by zero, so it gives black.
      auto straight = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255u + a / 2) / a); };
      std::uint8_t* out = &picture.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4];
      out[0] = static_cast<std::uint8_t>(straight((argb >> 16) & 0xff));
      out[1] = static_cast<std::uint8_t>(straight((argb >> 8) & 0xff));
      out[2] = static_cast<std::uint8_t>(straight(argb & 0xff));
      out[3] = static_cast<std::uint8_t>(a);
    }
  }
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return true;
}

}  // namespace cv::draw
