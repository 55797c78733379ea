/*
 * Builds a new consumable table on each call, deriving icons and name from the id alone. Names are
 * looked up while building, so the localisation must be installed first.
 */
#include "hud/testing/hud_catalogue.h"

#include <string>

#include "shell/text/localization.h"

namespace cv {

std::shared_ptr<TableHudConsumables> MakeHudTestConsumables() {
  auto table = std::make_shared<TableHudConsumables>();
  auto add = [&](const std::string& id, Color flat) {
    // For "flare" this gives "flare_icon", "flare_flat" and the key "consumableName_flare".
    table->entries[id] = HudConsumable{Sprite::Create(id + "_icon"), Sprite::Create(id + "_flat"), flat,
                                       LocalizationService::Localize("consumableName_" + id,
                                                                     LocalizationPreprocess::AllUpperCase)};
  };
  add("flare", Color(1, 0.5f, 0, 1));
  add("missile_default", Color(0.2f, 0.4f, 1, 1));
  add("missile_fast", Color(1, 0.2f, 0.2f, 1));
  add("missile_strong", Color(0.2f, 1, 0.2f, 1));
  add("attack_x2", Color::white());
  add("heal_50", Color::white());
  return table;
}

}  // namespace cv
