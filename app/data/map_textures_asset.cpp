/*
 * Rebuilds the map-id lookup from copies, so later list edits need another Initialize.
 */
#include "app/data/map_textures_asset.h"

namespace cv {

void MapTexturesAsset::Initialize() {
  mapTexturesDictionary_.clear();
  for (const MapTextureData& entry : MapTextures) mapTexturesDictionary_.emplace(entry.MapId, entry);
}

}  // namespace cv
