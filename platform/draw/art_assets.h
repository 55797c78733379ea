#pragma once
// Where the drawing finds the art a sprite names: pictures under the game's
// assets folder (Files::AssetsPath(), "assets" beside the program), either
// sprites/NAME.png (flat UI pieces) or art/NAME.png (assets/art's SVG files,
// drawn to pictures when the game is built).
#include <filesystem>
#include <string>

#include "platform/draw/picture.h"

namespace cv::draw {

// The folder art is read from; empty (the default) follows the game's
// assets folder. Test programs point it at the build's.
void SetArtAssetsPath(std::filesystem::path folder);
std::filesystem::path ArtAssetsPath();

// Reads the art of a sprite name ("Ranks/cdt": art/Ranks/cdt.png). False
// and quiet when there is none; false for a name that could leave the
// folder (names come from data: flags, catalogue ids).
bool ReadArt(const std::string& name, Picture& picture);

}  // namespace cv::draw
