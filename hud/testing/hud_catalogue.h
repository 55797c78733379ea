#pragma once
// A small consumable catalogue for HUD tests: the flare, three missiles and
// two enhancements, each with its own stand-in icons and flat colour. Kept
// apart from the jet's headers.
#include <memory>

namespace cv {

class ConsumableCollection;

// "flare", "missile_default", "missile_fast", "missile_strong",
// "attack_x2", "heal_50"; icons named "<id>_icon" and "<id>_flat".
std::shared_ptr<ConsumableCollection> MakeHudTestConsumables();

}  // namespace cv
