#pragma once
// The aircraft parts as the upgrade screen and its camera name them; the
// member names are the part names with a capital first letter.
#include <string_view>

namespace cv {

enum class UpgradePartName { Cockpit = 0, Fuselage = 1, Wings = 2, Turbo = 3, Weapons = 4 };

constexpr std::string_view ToString(UpgradePartName part) {
  switch (part) {
    case UpgradePartName::Cockpit: return "Cockpit";
    case UpgradePartName::Fuselage: return "Fuselage";
    case UpgradePartName::Wings: return "Wings";
    case UpgradePartName::Turbo: return "Turbo";
    case UpgradePartName::Weapons: return "Weapons";
  }
  return "";
}

}  // namespace cv
