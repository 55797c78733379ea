#pragma once
// The clan badge catalogue authored with the scenes: shape and symbol
// images in their authored order, lookups by image name, and the 12 badge
// colours.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/render/sprite.h"

namespace cv {

class ClanBadgeCollection {
 public:
  std::vector<SpritePtr> shapeSprites;
  std::vector<SpritePtr> symbolSprites;
  std::map<std::string, SpritePtr> Shapes;
  std::map<std::string, SpritePtr> Symbols;
  // Six hexadecimal digits, no "#".
  static constexpr std::array<const char*, 12> Colors = {"727272", "FFFFFF", "40BEFF", "40FFDD", "6EFF8B", "FFDE60",
                                                         "FFA54F", "FF6555", "FF6A99", "B458FF", "9275FF", "6796FF"};

  // Builds the lookups from the lists, in order; a repeated name keeps its last image.
  void Initialize();
};

// A clan badge as the app sees it; the clan screens copy it into the
// backend's badge message.
struct ClanBadgeInfo {
  std::string Shape;
  std::string ShapeColor;
  std::string Symbol;
  bool operator==(const ClanBadgeInfo&) const = default;
};

}  // namespace cv
