#pragma once
// A small consumable table for HUD tests: the flare, three missiles and two
// enhancements, each with its own stand-in icons ("<id>_icon", "<id>_flat")
// and flat colour; names are the catalogue's localised keys.
#include <memory>

#include "hud/hud_consumables.h"

namespace cv {

std::shared_ptr<TableHudConsumables> MakeHudTestConsumables();

}  // namespace cv
