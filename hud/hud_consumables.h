#pragma once
// What the HUD shows of a consumable, read from the catalogue apart from the
// jet's headers.
#include <optional>
#include <string>
#include <string_view>

#include "platform/math/color.h"
#include "platform/render/sprite.h"

namespace cv {

class ConsumableCollection;

struct HudConsumable {
  SpritePtr icon;
  SpritePtr flatIcon;
  Color flatColor;
  std::string localizedName;
};

// None without a catalogue or an entry for the id.
std::optional<HudConsumable> FindHudConsumable(const ConsumableCollection* consumables, std::string_view id);

}  // namespace cv
