#pragma once
// The badge shapes, symbols and colours clan badges are composed of.
#include <string>
#include <vector>

#include "app/model/authored_lookup.h"
#include "platform/render/sprite.h"
#include "platform/scene/data_asset.h"

namespace cv {

class ClanBadgeCollection : public DataAsset {
 public:
  std::vector<SpritePtr> shapeSprites;
  std::vector<SpritePtr> symbolSprites;
  // Six-digit RGB without a number sign; the badge editor stores the choice.
  std::vector<std::string> colors{"727272", "FFFFFF", "40BEFF", "40FFDD", "6EFF8B", "FFDE60",
                                  "FFA54F", "FF6555", "FF6A99", "B458FF", "9275FF", "6796FF"};

  // Looks the pictures up by asset name; false (logged) on a repeated name.
  bool Initialize();
  const std::vector<SpritePtr>& ShapesArray() const { return shapeSprites; }
  const std::vector<SpritePtr>& SymbolsArray() const { return symbolSprites; }
  const std::vector<std::string>& Colors() const { return colors; }
  // The picture of that name; an unknown name gives the first picture
  // (none only for an empty list), so a badge always draws.
  SpritePtr GetShape(std::string_view shapeName) const { return Get(shapes_, shapeSprites, shapeName); }
  SpritePtr GetSymbol(std::string_view symbolName) const { return Get(symbols_, symbolSprites, symbolName); }

 private:
  static SpritePtr Get(const AuthoredLookup<SpritePtr>& lookup, const std::vector<SpritePtr>& list,
                       std::string_view name);
  AuthoredLookup<SpritePtr> shapes_;
  AuthoredLookup<SpritePtr> symbols_;
};

}  // namespace cv
