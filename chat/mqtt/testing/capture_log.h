#pragma once
// Installs itself as the MQTT library's log for its lifetime and keeps the
// lines, so that a test can see what the library logged.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chat/mqtt/mqtt_log.h"

namespace cv::mqtt::testing {

class CaptureLog {
 public:
  CaptureLog();
  ~CaptureLog();
  CaptureLog(const CaptureLog&) = delete;
  CaptureLog& operator=(const CaptureLog&) = delete;

  std::vector<std::string> Lines() const;
  // True when a line at that level holds the text.
  bool Has(LogLevel level, const std::string& text) const;

 private:
  class Sink;
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<ILog> previous_;
};

}  // namespace cv::mqtt::testing
