#include "hud/testing/hud_catalogue.h"

#include "metagame/data/item_data.h"

namespace cv {

std::shared_ptr<ConsumableCollection> MakeHudTestConsumables() {
  auto collection = std::make_shared<ConsumableCollection>();
  auto add = [&](const char* id, ConsumableType type, Color flat) {
    Consumable c;
    c.id = id;
    c.type = type;
    c.icon = Sprite::Create(std::string(id) + "_icon");
    c.flatIcon = Sprite::Create(std::string(id) + "_flat");
    c.flatColor = flat;
    collection->consumables.push_back(c);
  };
  add("flare", ConsumableType::Countermeasure, Color(1, 0.5f, 0, 1));
  add("missile_default", ConsumableType::Missile, Color(0.2f, 0.4f, 1, 1));
  add("missile_fast", ConsumableType::Missile, Color(1, 0.2f, 0.2f, 1));
  add("missile_strong", ConsumableType::Missile, Color(0.2f, 1, 0.2f, 1));
  add("attack_x2", ConsumableType::Enhancement, Color::white());
  add("heal_50", ConsumableType::Enhancement, Color::white());
  collection->Initialize();
  return collection;
}

}  // namespace cv
