#pragma once
// The radar's background image of each map, by map id.
#include <map>
#include <string>
#include <vector>

#include "platform/math/vector2.h"
#include "platform/render/sprite.h"

namespace cv {

struct MapTextureData {
  std::string MapId;
  SpritePtr MapTexture;
  // The side of the square the radar draws the image at, and its position.
  float Size = 0.0f;
  Vector2 Offset;
};

class MapTexturesAsset {
 public:
  std::vector<MapTextureData> MapTextures;

  // Builds the lookup in list order; a repeated id keeps its first entry.
  void Initialize();
  const std::map<std::string, MapTextureData>& MapTexturesDictionary() const { return mapTexturesDictionary_; }

 private:
  std::map<std::string, MapTextureData> mapTexturesDictionary_;
};

}  // namespace cv
