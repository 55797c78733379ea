#pragma once
// The lootbox catalogue authored with the boot scene: one entry per quality,
// looked up by the quality id once Initialize has built the lookup.
#include <map>
#include <string>
#include <vector>

#include "platform/scene/data_asset.h"

namespace cv {

struct Lootbox {
  // The quality id ("Bronze", "Silver", ...).
  std::string Id;
  // Localisation key of the box's display name.
  std::string NameKey;

  std::string GetBoxLocalizedName() const;
};

class LootboxCollection : public DataAsset {
 public:
  std::vector<Lootbox> lootboxes;

  // Builds the lookup from the authored list; a later entry of the same id wins.
  void Initialize();
  // None for an id the catalogue lacks.
  const Lootbox* GetById(const std::string& id) const;

 private:
  std::map<std::string, std::size_t> byId_;  // index into lootboxes
};

}  // namespace cv
