/*
 * Splits an upgrade id at its colons into aircraft, part and level, and joins the three again.
 */
#include "combat/data/aircraft_upgrade_info.h"

#include <charconv>
#include <vector>

namespace cv {

std::optional<AircraftUpgradeInfo> AircraftUpgradeInfo::FromId(std::string_view upgradeId) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Empty pieces count too: "a::3" gives "a", "" and "3", while "a:b" gives two and is refused.
  while (true) {
    std::size_t colon = upgradeId.find(':', start);
    pieces.push_back(upgradeId.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (pieces.size() < 3) return std::nullopt;
  std::string_view levelText = pieces[2];
  // A leading "+" is accepted as the number parser of the catalogue accepts it.
  if (!levelText.empty() && levelText.front() == '+') levelText.remove_prefix(1);
  std::int32_t level = 0;
  auto [end, error] = std::from_chars(levelText.data(), levelText.data() + levelText.size(), level);
  // from_chars stops at the first character it cannot use, so the end is compared as well: "12x"
  // parses as 12 but is refused.
  if (levelText.empty() || error != std::errc() || end != levelText.data() + levelText.size()) return std::nullopt;
  return AircraftUpgradeInfo{std::string(pieces[0]), std::string(pieces[1]), level};
}

std::string AircraftUpgradeInfo::ToId() const { return AircraftId + ":" + AircraftPart + ":" + std::to_string(Level); }

}  // namespace cv
