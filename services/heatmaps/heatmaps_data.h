#pragma once
// The heatmaps module's settings: the remote record "VoskHeatmaps" and the
// packaged access data (deployment configuration; the defaults are a local
// development service and placeholder credentials, replaced per deployment).
#include <string>

#include "shell/device/module_data.h"
#include "platform/scene/data_asset.h"

namespace cv {

struct HeatmapsConfig {
  bool Enable = true;
  float ScreenshotDelaySecs = 1.0f;
  float ScreenshotChancePercent = 100.0f;
  float PointsLowResPercent = 5.0f;
  bool CaptureSceneChanges = true;
  CV_JSON_RECORD(HeatmapsConfig, Enable, ScreenshotDelaySecs, ScreenshotChancePercent, PointsLowResPercent,
                 CaptureSceneChanges)
};

class HeatmapsData final : public ModuleData {
 public:
  struct ConfigAccess {
    std::string ProductionUrl = "http://127.0.0.1:8095/";
    std::string ProductionUserName = "heatmaps-developer";
    std::string ProductionPassword = "placeholder";
    std::string StagingUrl = "http://127.0.0.1:8095/";
    std::string StagingUserName = "heatmaps-developer";
    std::string StagingPassword = "placeholder";
    CV_JSON_RECORD(ConfigAccess, ProductionUrl, ProductionUserName, ProductionPassword, StagingUrl, StagingUserName,
                   StagingPassword)
  };

  std::string GameID = "example";
  ConfigAccess Access;

  CV_DATA_FIELDS(GameID, Access)
};

}  // namespace cv
