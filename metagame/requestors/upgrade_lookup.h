#pragma once
// An upgrade id checked against the aircraft catalogue, as the upgrade
// purchase and claim take it.
#include <optional>
#include <string>

#include "shell/config/remote_config.h"
#include "combat/data/aircraft_upgrade_info.h"
#include "combat/data/catalogues.h"

namespace cv {

struct CatalogueUpgrade {
  AircraftUpgradeInfo Info;
  const cv::Aircraft* Model = nullptr;
};

// None when the id does not parse, the catalogue lacks the aircraft, or the
// part or level is not on its ladder.
inline std::optional<CatalogueUpgrade> FindCatalogueUpgrade(const RemoteConfigCollection& config,
                                                            const std::string& upgradeId) {
  const auto info = AircraftUpgradeInfo::FromId(upgradeId);
  if (!info) return std::nullopt;
  const AircraftData* catalogue = config.aircraftData.Get();
  const Aircraft* aircraft = catalogue ? catalogue->GetAircraftById(info->AircraftId) : nullptr;
  if (!aircraft || !aircraft->IsValidUpgradeInfo(*info)) return std::nullopt;
  return CatalogueUpgrade{*info, aircraft};
}

}  // namespace cv
