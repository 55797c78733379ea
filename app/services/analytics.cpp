#include "app/services/analytics.h"

namespace cv {
namespace {
std::shared_ptr<IAnalytics>& Installed() {
  static std::shared_ptr<IAnalytics> instance;
  return instance;
}
}  // namespace

IAnalytics* AnalyticsService::Instance() { return Installed().get(); }
void AnalyticsService::Install(std::shared_ptr<IAnalytics> analytics) { Installed() = std::move(analytics); }

std::vector<std::string> RecordingAnalytics::ScreenNames() const {
  std::vector<std::string> names;
  for (const auto& r : records_)
    if (r.name == "ScreenDisplayed")
      for (const auto& [key, value] : r.parameters)
        if (key == "ScreenName") names.push_back(value);
  return names;
}

}  // namespace cv
