#pragma once
// Lives and respawn time of the jets (remotely configurable). A jet's
// maximum health comes from its jet data (Durability); Health here is the
// convoy parts' health when the roster gives no jet attributes to average
// (MatchControllerServer).
#include <cstdint>

#include "shell/config/remote_config.h"
#include "platform/scene/data_asset.h"

namespace cv {

struct JetHealthConfig {
  float Health = 100.0f;
  std::int32_t Lives = 3;
  float TimeToRespawn = 5.0f;  // seconds
  CV_JSON_RECORD(JetHealthConfig, Health, Lives, TimeToRespawn)
};

class JetHealthData : public RemoteConfigurableData<JetHealthConfig> {
 public:
  using RemoteConfigurableData::RemoteConfigurableData;
  float Health() const { return RemoteConfig().Health; }
  std::int32_t Lives() const { return RemoteConfig().Lives; }
  float TimeToRespawn() const { return RemoteConfig().TimeToRespawn; }
};

}  // namespace cv
