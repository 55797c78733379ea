#include "hud/hud_consumables.h"

#include "shell/text/localization.h"
#include "metagame/data/item_data.h"

namespace cv {

std::optional<HudConsumable> ConsumableCatalogueLookup::Find(std::string_view id) const {
  const Consumable* consumable = collection_ ? collection_->GetById(id) : nullptr;
  if (!consumable) return std::nullopt;
  // The catalogue's name key ("consumableName_" + id, in upper case), read
  // here without the catalogue's code, which the jets' headers clash with.
  return HudConsumable{consumable->icon, consumable->flatIcon, consumable->flatColor,
                       LocalizationService::Localize("consumableName_" + consumable->id,
                                                     LocalizationPreprocess::AllUpperCase)};
}

}  // namespace cv
