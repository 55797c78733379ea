#pragma once
// The analytics module's packaged data: the SDK's API keys and the further
// sinks, by type name, authored with the build (ModuleData::Load).
#include <cstdint>
#include <string>
#include <vector>

#include "app/device/module_data.h"

namespace cv {

class AnalyticsData final : public ModuleData {
 public:
  struct AnalyticsLogger {
    std::string Logger;  // a sink's type name
    bool Enable = false;
    CV_JSON_RECORD(AnalyticsLogger, Logger, Enable)
  };

  std::string AndroidKey;
  std::string iOSKey;
  std::vector<AnalyticsLogger> AvailableAnalyticsLoggers;
  std::int32_t iOSLogLevel = 3;

  const std::string& Key() const { return AndroidKey; }

  CV_DATA_FIELDS(AndroidKey, iOSKey, AvailableAnalyticsLoggers, iOSLogLevel)
};

}  // namespace cv
