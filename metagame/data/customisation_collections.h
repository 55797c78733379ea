#pragma once
// The pictures of decals and paint jobs, authored with the scenes under the
// same ids as the configuration document's catalogues.
#include <string>
#include <vector>

#include "app/model/authored_lookup.h"
#include "platform/render/sprite.h"
#include "platform/scene/data_asset.h"

namespace cv {

struct Decal {
  std::string id;
  SpritePtr icon{};
};

class DecalCollection : public DataAsset {
 public:
  std::vector<Decal> decals;

  // False (logged) when two decals share an id.
  bool Initialize();
  const Decal* GetById(std::string_view itemId) const { return decalsDict_.Find(itemId); }
  // One entry per id in order; an id without a decal gives a null entry.
  std::vector<const Decal*> BuildListByIds(const std::vector<std::string>& decalIds) const;

 private:
  AuthoredLookup<Decal> decalsDict_;
};

// A pattern fits any aircraft; a skin one aircraft.
struct PaintJobAsset {
  std::string id;
  SpritePtr icon;
  // "paintJobName_" + id: patterns and skins share one key space.
  std::string GetNameLocalized() const;
};
using Pattern = PaintJobAsset;
using Skin = PaintJobAsset;

class PaintJobCollection : public DataAsset {
 public:
  std::vector<Pattern> patterns;
  std::vector<Skin> skins;

  // False (logged) when two patterns, or two skins, share an id.
  bool Initialize();
  const Pattern* GetPatternById(std::string_view itemId) const { return patternsDict_.Find(itemId); }
  const Skin* GetSkinById(std::string_view itemId) const { return skinsDict_.Find(itemId); }
  // The pattern's icon, else the skin's, else none.
  SpritePtr GetPaintJobSpriteById(std::string_view paintJobId) const;

 private:
  AuthoredLookup<Pattern> patternsDict_;
  AuthoredLookup<Skin> skinsDict_;
};

}  // namespace cv
