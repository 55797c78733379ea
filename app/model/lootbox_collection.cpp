#include "app/model/lootbox_collection.h"

namespace cv {

std::string Lootbox::GetBoxLocalizedName() const { return LocalizationService::Localize(localizationKey); }

std::string Lootbox::GetBoxLocalizedNameWithPreprocessing(LocalizationPreprocess preprocess) const {
  return LocalizationService::Localize(localizationKey, preprocess);
}

bool LootboxCollection::Initialize() {
  return lootboxesDict_.Build(lootboxes, [](const Lootbox& b) -> const std::string& { return b.qualityId; },
                              "LootboxCollection");
}

}  // namespace cv
