#pragma once
// A sink that appends every event to a file, one JSON object a line:
//
//   {"event":"ScreenDisplayed","oneTime":false,"parameters":{"ScreenName":"HangarView",...}}
//
// Off unless the program's settings name the file (SetFile); a file that
// cannot be opened is logged once and the sink stays off.
#include <filesystem>
#include <fstream>

#include "services/analytics/analytics_loggers.h"

namespace cv {

class JsonLinesAnalyticsLogger final : public IAnalyticsLogger {
 public:
  // The file the sinks made from now on write to; empty: none.
  static void SetFile(std::filesystem::path file);
  static const std::filesystem::path& File();

  JsonLinesAnalyticsLogger();
  void LogEvent(const std::string& eventId, const AnalyticsEventParameters& parameters, bool timed) override;

 private:
  std::ofstream out_;
};

}  // namespace cv
