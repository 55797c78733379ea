/*
 * Puts an in-memory sink in place of the library's log and brings the earlier log back on
 * destruction. The sink has its own lock, so lines may come from other threads while a test reads
 * them.
 */
#include "chat/mqtt/testing/capture_log.h"

namespace cv::mqtt::testing {

class CaptureLog::Sink final : public ILog {
 public:
  void Write(const std::string& message) override { Write(LogLevel::DEBUG, message); }
  void Write(LogLevel level, const std::string& message) override {
    std::lock_guard lock(mutex);
    lines.push_back(std::string("[") + LogLevelName(level) + "]" + message);
  }
  LogLevel LoggingLevel() const override { return LogLevel::DEV; }
  void SetLoggingLevel(LogLevel) override {}

  mutable std::mutex mutex;
  std::vector<std::string> lines;
};

// The installed log is saved before the sink replaces it. Nested captures must therefore end in
// reverse order.
CaptureLog::CaptureLog() : sink_(std::make_shared<Sink>()), previous_(Log::Installed()) { Log::Install(sink_); }
CaptureLog::~CaptureLog() { Log::Install(previous_); }

std::vector<std::string> CaptureLog::Lines() const {
  std::lock_guard lock(sink_->mutex);
  return sink_->lines;
}

bool CaptureLog::Has(LogLevel level, const std::string& text) const {
  const std::string prefix = std::string("[") + LogLevelName(level) + "]";
  for (const auto& line : Lines()) {
    // The level must stand at the very start of the line; the same word inside a message does not
    // count.
    if (line.rfind(prefix, 0) == 0 && line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace cv::mqtt::testing
