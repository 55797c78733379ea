#pragma once
// The lootbox catalogue authored with the boot scene: one entry per quality,
// looked up by the quality id once Initialize has built the lookup.
#include <string>
#include <vector>

#include "app/model/authored_lookup.h"
#include "shell/text/localization.h"
#include "platform/render/sprite.h"
#include "platform/scene/data_asset.h"

namespace cv {

struct Lootbox {
  // The quality as the backend spells it ("Bronze", "Gold", ...).
  std::string qualityId;
  std::string localizationKey{};
  SpritePtr icon{};
  // The 3D model shown when the box opens, by asset name.
  std::string model{};

  std::string GetBoxLocalizedName() const;
  std::string GetBoxLocalizedNameWithPreprocessing(LocalizationPreprocess preprocess) const;
};

class LootboxCollection : public DataAsset {
 public:
  std::vector<Lootbox> lootboxes;

  // Builds the lookup from the authored list; false (logged) when two
  // entries share a quality, the first keeping it.
  bool Initialize();
  // Exact, case-sensitive match of the quality id; none otherwise.
  const Lootbox* GetById(std::string_view boxId) const { return lootboxesDict_.Find(boxId); }

 private:
  AuthoredLookup<Lootbox> lootboxesDict_;
};

}  // namespace cv
