/*
 * Maps each lootbox id to its index in the authored list and resolves display names; Initialize
 * must run again after the list changes, since GetById reads that map.
 */
#include "app/model/lootbox_collection.h"

#include "app/text/localization.h"

namespace cv {

std::string Lootbox::GetBoxLocalizedName() const { return LocalizationService::Localize(NameKey); }

void LootboxCollection::Initialize() {
  byId_.clear();
  for (std::size_t i = 0; i < lootboxes.size(); ++i) byId_[lootboxes[i].Id] = i;
}

const Lootbox* LootboxCollection::GetById(const std::string& id) const {
  auto it = byId_.find(id);
  return it == byId_.end() || it->second >= lootboxes.size() ? nullptr : &lootboxes[it->second];
}

}  // namespace cv
