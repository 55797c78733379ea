#include "hud/hud_consumables.h"

#include "metagame/data/item_data.h"

namespace cv {

std::optional<HudConsumable> FindHudConsumable(const ConsumableCollection* consumables, std::string_view id) {
  const Consumable* consumable = consumables ? consumables->GetById(id) : nullptr;
  if (!consumable) return std::nullopt;
  return HudConsumable{consumable->icon, consumable->flatIcon, consumable->flatColor, consumable->GetNameLocalized()};
}

}  // namespace cv
