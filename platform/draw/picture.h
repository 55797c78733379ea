#pragma once
// Pictures in memory and on disk: RGBA rows from the top, as files store
// them. PNG through libpng, JPG through libjpeg-turbo.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/color.h"

namespace cv::draw {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  bool empty() const { return width <= 0 || height <= 0; }
  // x from the left, y from the top.
  Color32 At(int x, int y) const;
};

bool WritePng(const std::string& path, const Picture& picture);
// The largest width or height ReadPng accepts.
constexpr unsigned kMaxPictureSide = 8192;

// False, with a logged error, for a file that is there but is not a PNG it
// can read (or larger than kMaxPictureSide); false and quiet for no file.
bool ReadPng(const std::string& path, Picture& picture);
// Quality 1..100.
std::vector<std::uint8_t> EncodeJpeg(const Picture& picture, int quality);
bool WriteJpeg(const std::string& path, const Picture& picture, int quality = 90);

}  // namespace cv::draw
