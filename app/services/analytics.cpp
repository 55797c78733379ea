#include "app/services/analytics.h"

namespace cv {
namespace {
std::shared_ptr<IAnalytics>& InstalledAnalytics() {
  static std::shared_ptr<IAnalytics> instance;
  return instance;
}
}  // namespace

IAnalytics* AnalyticsService::Instance() { return InstalledAnalytics().get(); }
void AnalyticsService::Install(std::shared_ptr<IAnalytics> analytics) { InstalledAnalytics() = std::move(analytics); }

std::vector<RecordingAnalytics::Record> RecordingAnalytics::Named(const std::string& name) const {
  std::vector<Record> out;
  for (const auto& r : records_)
    if (r.name == name) out.push_back(r);
  return out;
}

std::vector<std::string> RecordingAnalytics::ScreenNames() const {
  std::vector<std::string> names;
  for (const auto& r : records_)
    if (r.name == "ScreenDisplayed")
      for (const auto& [key, value] : r.parameters)
        if (key == "ScreenName") names.push_back(value);
  return names;
}

void RecordingAnalytics::RecordCurrencyChange(const std::string& currency, std::int64_t variation,
                                             std::int64_t balance, const std::string& reason,
                                             const std::string& playerId) {
  records_.push_back({CurrencyVariationEvent,
                      {{"player_id", playerId},
                       {"reason", reason},
                       {currency + ".variation", std::to_string(variation)},
                       {currency + ".balance", std::to_string(balance)}}});
}

}  // namespace cv
