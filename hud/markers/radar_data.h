#pragma once
// The HUD radar's remotely configured tuning: the range of its
// world-to-radar scale, how long the zoom takes to settle, and how many
// followed objects the zoom keeps inside the radar.
#include <cstdint>

#include "shell/config/remote_config.h"
#include "combat/data/float_range.h"

namespace cv {

struct RadarConfig {
  // Radar units per world unit, smallest and largest.
  FloatRange Scale{0.05f, 0.5f};
  // Seconds of zoom smoothing.
  float Delay = 0.5f;
  std::int32_t PinsDesired = 3;
};
void from_json(const OrderedJson& j, RadarConfig& c);

class RadarData : public RemoteConfigurableData<RadarConfig> {
 public:
  explicit RadarData(std::string configKey = "Radar", RadarConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), authored) {}
  const FloatRange& Scale() const { return RemoteConfig().Scale; }
  float Delay() const { return RemoteConfig().Delay; }
  std::int32_t PinsDesired() const { return RemoteConfig().PinsDesired; }
};

}  // namespace cv
