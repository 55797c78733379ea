#pragma once
// The convoy's tuning, under the configuration key "ships".
#include <cstdint>

#include "shell/config/remote_config.h"
#include "platform/files/json.h"

namespace cv {

struct ShipsConfig {
  std::int32_t PartCount = 3;     // parts in play per ship
  float StartingEta = 300.0f;     // seconds the convoy needs for its whole route
  bool ShowShipsInScreen = true;
  bool ShowShipsWithDifferentIcons = false;

  friend void from_json(const Json& j, ShipsConfig& c) {
    c.PartCount = j.value("PartCount", c.PartCount);
    c.StartingEta = j.value("StartingEta", c.StartingEta);
    c.ShowShipsInScreen = j.value("ShowShipsInScreen", c.ShowShipsInScreen);
    c.ShowShipsWithDifferentIcons = j.value("ShowShipsWithDifferentIcons", c.ShowShipsWithDifferentIcons);
  }
};

class ShipData : public RemoteConfigurableData<ShipsConfig> {
 public:
  explicit ShipData(std::string configKey = "ships", ShipsConfig authored = {})
      : RemoteConfigurableData<ShipsConfig>(std::move(configKey), authored) {}
  std::int32_t PartCount() const { return RemoteConfig().PartCount; }
  float StartingEta() const { return RemoteConfig().StartingEta; }
};

}  // namespace cv
