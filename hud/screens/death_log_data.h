#pragma once
// How the kill feed shows its lines (remotely configurable).
#include <cstdint>

#include "shell/config/remote_config.h"
#include "platform/scene/data_asset.h"

namespace cv {

struct DeathLogConfig {
  std::int32_t MaxElementCount = 4;  // lines shown at once
  float Duration = 5.0f;             // seconds a line stays
  CV_JSON_RECORD(DeathLogConfig, MaxElementCount, Duration)
};

class DeathLogData : public RemoteConfigurableData<DeathLogConfig> {
 public:
  explicit DeathLogData(std::string configKey = "DeathLog", DeathLogConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), authored) {}
  std::int32_t MaxElementCount() const { return RemoteConfig().MaxElementCount; }
  float Duration() const { return RemoteConfig().Duration; }
};

}  // namespace cv
