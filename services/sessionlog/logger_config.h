#pragma once
// The session logger's settings asset, authored with the project. Nothing in
// the game loads it: a host that attaches the sinks reads it.
#include <string>

#include "platform/files/json.h"
#include "platform/scene/data_asset.h"

namespace cv::drovlogger {

struct LoggerConfig {
  bool UseConsoleDebugLog = true;
  // The logger service's base URL.
  std::string WebServerUrl = "http://localhost:8080";

  CV_JSON_RECORD(LoggerConfig, UseConsoleDebugLog, WebServerUrl)
};

class DrovLoggerData : public DataAsset {
 public:
  LoggerConfig Config;
  CV_DATA_FIELDS(Config)
};

class DrovLoggerDataLoader {
 public:
  static constexpr const char* drovLoggerDataPath = "DrovLoggerData";
  // The asset, loaded on the first call that finds it; none while the
  // resources have none (the next call looks again).
  static DrovLoggerData* Load();
  // Forgets the held asset (tests).
  static void Forget() { drovLoggerData = nullptr; }

 private:
  static inline DrovLoggerData* drovLoggerData = nullptr;
};

}  // namespace cv::drovlogger
