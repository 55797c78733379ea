#pragma once
// The clan badge catalogue authored with the scenes: shape and symbol
// images in their authored order, lookups by image name, and the 12 badge
// colours.
#include <map>
#include <string>
#include <vector>

#include "platform/render/sprite.h"
#include "platform/scene/data_asset.h"

namespace cv {

class ClanBadgeCollection : public DataAsset {
 public:
  std::vector<SpritePtr> shapeSprites;
  std::vector<SpritePtr> symbolSprites;
  std::map<std::string, SpritePtr> Shapes;
  std::map<std::string, SpritePtr> Symbols;
  // Six hexadecimal digits, no "#"; the asset may author its own list.
  std::vector<std::string> Colors = {"727272", "FFFFFF", "40BEFF", "40FFDD", "6EFF8B", "FFDE60",
                                     "FFA54F", "FF6555", "FF6A99", "B458FF", "9275FF", "6796FF"};

  // Builds the lookups from the lists, in order. A repeated name is an
  // authoring fault: false (logged), the first image keeping the name.
  bool Initialize();
  const std::vector<SpritePtr>& ShapesArray() const { return shapeSprites; }
  const std::vector<SpritePtr>& SymbolsArray() const { return symbolSprites; }
  // The image of that name; an unknown name gives the list's first image
  // (none only for an empty list), so a badge always draws.
  SpritePtr GetShape(const std::string& shapeName) const { return Get(Shapes, shapeSprites, shapeName); }
  SpritePtr GetSymbol(const std::string& symbolName) const { return Get(Symbols, symbolSprites, symbolName); }

 private:
  static SpritePtr Get(const std::map<std::string, SpritePtr>& byName, const std::vector<SpritePtr>& list,
                       const std::string& name);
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
