// corvantis-rasterise-art IN.svg OUT.png [LONGEST]: draws one of the
// project's SVG files to the PNG the game reads, its shape kept and its
// longer side LONGEST pixels: by default four times the file's own size, at
// most 512 (sharp at the sizes the screens draw sprites at; the drawing
// scales it down through mipmaps). Run by the build for every file under
// assets/art.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/draw/art/svg_art.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: corvantis-rasterise-art IN.svg OUT.png [LONGEST]\n";
    return 2;
  }
  const std::string in = argv[1], out = argv[2];
  int longest = 0;
  if (argc == 4) {
    try {
      longest = std::stoi(argv[3]);
    } catch (const std::exception&) {
      longest = 0;
    }
    if (longest <= 0 || longest > static_cast<int>(cv::draw::kMaxPictureSide)) {
      std::cerr << "corvantis-rasterise-art: LONGEST must be 1.." << cv::draw::kMaxPictureSide << ", not " << argv[3]
                << "\n";
      return 2;
    }
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(in, ec)) {
    std::cerr << "corvantis-rasterise-art: no file " << in << "\n";
    return 1;
  }
  int width = 0, height = 0;
  if (!cv::draw::SvgSize(in, width, height)) return 1;
  if (longest == 0) longest = std::min(512, 4 * std::max(width, height));
  cv::draw::RasterSize(width, height, longest, width, height);
  cv::draw::Picture picture;
  if (!cv::draw::RasteriseSvg(in, width, height, picture)) return 1;
  const std::filesystem::path target(out);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  if (!cv::draw::WritePng(out, picture)) {
    std::cerr << "corvantis-rasterise-art: cannot write " << out << "\n";
    return 1;
  }
  return 0;
}
