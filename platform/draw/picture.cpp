/*
 * Moves RGBA pictures between memory and files, using libpng's simplified interface for PNG and
 * the engine's image conversion for JPEG. ReadPng changes the caller's Picture only after the
 * whole file has decoded, so a failed read leaves it as it was. WriteJpeg saves what EncodeJpeg
 * returns, which first flips the rows into a texture. Failure shows as false or an empty vector.
 */
#include "platform/draw/picture.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include <png.h>

#include "platform/core/console.h"
#include "platform/render/screen_capture.h"

namespace cv::draw {

// Outside the picture gives transparent black. The index is computed in size_t so that large sides
// cannot overflow an int; in a picture 3 wide, (1, 1) starts at byte (1 * 3 + 1) * 4 = 16.
Color32 Picture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool WritePng(const std::string& path, const Picture& picture) {
  // Checks the sides only; rgba must hold width * height * 4 bytes, since libpng reads that many.
  if (picture.empty()) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr)) {
    Console::LogError("[Picture] Cannot write " + path + ": " + image.message);
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    // A file that is not there is for the caller to report; one that is
    // there but unreadable is broken art.
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored))
      Console::LogError("[Picture] Cannot read " + path + ": " + image.message);
    return false;
  }
  // A broken header can claim any size; no picture of ours is that large.
  if (image.width > kMaxPictureSide || image.height > kMaxPictureSide) {
    Console::LogError("[Picture] Cannot read " + path + ": " + std::to_string(image.width) + "x" +
                      std::to_string(image.height) + " is larger than " + std::to_string(kMaxPictureSide) + " a side");
    // After a successful begin, libpng holds read state that must be released when the read is
    // given up.
    png_image_free(&image);
    return false;
  }
  // Must come before PNG_IMAGE_SIZE, which derives the byte count from the format. At the largest
  // accepted size that is 8192 * 8192 * 4 = 268435456 bytes.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    Console::LogError("[Picture] Cannot read " + path + ": " + image.message);
    png_image_free(&image);
    return false;
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgba = std::move(pixels);
  return true;
}

std::vector<std::uint8_t> EncodeJpeg(const Picture& picture, int quality) {
  if (picture.empty()) return {};
  Texture2D texture(picture.width, picture.height, true);
  std::vector<Color32> pixels(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
  // Pictures run from the top, textures from the bottom.
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      pixels[static_cast<std::size_t>(picture.height - 1 - y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)] =
          picture.At(x, y);
  texture.SetPixels32(std::move(pixels));
  return ImageConversion::EncodeToJPG(texture, quality);
}

bool WriteJpeg(const std::string& path, const Picture& picture, int quality) {
  auto bytes = EncodeJpeg(picture, quality);
  // Returning before fopen keeps a failed encode from emptying a file that already exists.
  if (bytes.empty()) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    Console::LogError("[Picture] Cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace cv::draw
