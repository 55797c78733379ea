/*
 * Finds the logger's settings asset on demand and holds the pointer for later calls.
 */
#include "services/sessionlog/logger_config.h"

namespace cv::drovlogger {

DrovLoggerData* DrovLoggerDataLoader::Load() {
  if (!drovLoggerData && DataAssets::IsRegistered(drovLoggerDataPath))
    drovLoggerData = DataAssets::Get<DrovLoggerData>(drovLoggerDataPath);
  return drovLoggerData;
}

}  // namespace cv::drovlogger
