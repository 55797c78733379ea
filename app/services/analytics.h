#pragma once
// What the app shell reports to analytics. The analytics module itself lives
// with the telemetry services above this layer; it installs itself here, and
// until it does the app shell reports nothing.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cv {

class IAnalytics {
 public:
  virtual ~IAnalytics() = default;
  // The event "ScreenDisplayed" with the one parameter "ScreenName".
  virtual void ScreenDisplayed(const std::string& screenName) = 0;
};

// The game's analytics service; it may be absent.
class AnalyticsService {
 public:
  static IAnalytics* Instance();
  static void Install(std::shared_ptr<IAnalytics> analytics);
};

// Keeps every event instead of sending it: stands in for the analytics
// module until it is built, and lets tests read what was reported.
class RecordingAnalytics final : public IAnalytics {
 public:
  struct Record {
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
  };

  void ScreenDisplayed(const std::string& screenName) override {
    records_.push_back({"ScreenDisplayed", {{"ScreenName", screenName}}});
  }

  const std::vector<Record>& Records() const { return records_; }
  // The "ScreenName" of every "ScreenDisplayed", in order.
  std::vector<std::string> ScreenNames() const;
  void Clear() { records_.clear(); }

 private:
  std::vector<Record> records_;
};

}  // namespace cv
