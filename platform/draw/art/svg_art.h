#pragma once
// The project's vector art: SVG files under assets/art, drawn to pictures
// with librsvg when the game is built (corvantis-rasterise-art). The game
// itself only reads the pictures.
#include <string>

#include "platform/draw/picture.h"

namespace cv::draw {

// The size an SVG file asks for, in pixels. False, with a logged error, for
// a file librsvg cannot read or one without a size.
bool SvgSize(const std::string& path, int& width, int& height);

// Draws the SVG file at `path` into a width x height picture (RGBA rows
// from the top, straight alpha), scaled to fit and centred. False and quiet
// for no file; false with a logged error for a file librsvg cannot read.
bool RasteriseSvg(const std::string& path, int width, int height, Picture& picture);

// The picture size for an SVG of width x height: its shape kept, the longer
// side `longest` pixels.
void RasterSize(int width, int height, int longest, int& outWidth, int& outHeight);

}  // namespace cv::draw
