#pragma once
// The project's vector art: SVG files under assets/art, rasterised with
// librsvg when a sprite of that name is first drawn.
#include <string>

#include "platform/draw/picture.h"

namespace cv::draw {

// Draws the SVG file at `path` into a width x height picture (RGBA rows
// from the top, straight alpha), scaled to fit and centred. False and quiet
// for no file; false with a logged error for a file librsvg cannot read.
bool RasteriseSvg(const std::string& path, int width, int height, Picture& picture);

// The file that holds the art of a sprite name ("Ranks/cdt" is
// assets/art/Ranks/cdt.svg); empty for a name that cannot be a file name
// under that folder.
std::string ArtFile(const std::string& name);

}  // namespace cv::draw
