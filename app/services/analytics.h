#pragma once
// What the app shell reports to analytics. The analytics module itself lives
// with the telemetry services above this layer; it installs itself here, and
// until it does the app shell reports nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cv {

// An event's parameters in the order they were added; numbers in decimal.
using AnalyticsParameters = std::vector<std::pair<std::string, std::string>>;

class IAnalytics {
 public:
  virtual ~IAnalytics() = default;
  // One named event with its parameters (the economy events of
  // AnalyticsManager).
  virtual void LogEvent(const std::string& name, const AnalyticsParameters& parameters) = 0;
  // The event "ScreenDisplayed" with the one parameter "ScreenName".
  virtual void ScreenDisplayed(const std::string& screenName) = 0;
  // The catalogue event "catalog.currency.CurrencyVariation" of one change of
  // a currency: the variation, the balance after it, the reason and the
  // player's id. The player cache sends them after changing the balance.
  virtual void SoftCurrencyChange(std::int64_t softVariation, std::int64_t balance, const std::string& reason,
                                  const std::string& playerId) = 0;
  virtual void HardCurrencyChange(std::int64_t hardVariation, std::int64_t balance, const std::string& reason,
                                  const std::string& playerId) = 0;
  // One online match search, tied together by its screen's interaction id.
  virtual void MatchFound(const std::string& /*interactionId*/, const std::string& /*matchId*/) {}
  virtual void MatchmakingError(const std::string& /*interactionId*/, const std::string& /*code*/) {}
  virtual void MatchmakingCancelled(const std::string& /*interactionId*/) {}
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

  static constexpr const char* CurrencyVariationEvent = "catalog.currency.CurrencyVariation";

  void LogEvent(const std::string& name, const AnalyticsParameters& parameters) override {
    records_.push_back({name, parameters});
  }
  void ScreenDisplayed(const std::string& screenName) override {
    records_.push_back({"ScreenDisplayed", {{"ScreenName", screenName}}});
  }
  // Recorded as "player_id", "reason", then "soft.variation" and
  // "soft.balance" (or "hard.").
  void SoftCurrencyChange(std::int64_t softVariation, std::int64_t balance, const std::string& reason,
                          const std::string& playerId) override {
    RecordCurrencyChange("soft", softVariation, balance, reason, playerId);
  }
  void HardCurrencyChange(std::int64_t hardVariation, std::int64_t balance, const std::string& reason,
                          const std::string& playerId) override {
    RecordCurrencyChange("hard", hardVariation, balance, reason, playerId);
  }

  void MatchFound(const std::string& interactionId, const std::string& matchId) override {
    records_.push_back({"MatchFound", {{"InteractionId", interactionId}, {"MatchId", matchId}}});
  }
  void MatchmakingError(const std::string& interactionId, const std::string& code) override {
    records_.push_back({"MatchmakingError", {{"InteractionId", interactionId}, {"Code", code}}});
  }
  void MatchmakingCancelled(const std::string& interactionId) override {
    records_.push_back({"MatchmakingCancelled", {{"InteractionId", interactionId}}});
  }

  const std::vector<Record>& Records() const { return records_; }
  // The "ScreenName" of every "ScreenDisplayed", in order.
  std::vector<std::string> ScreenNames() const;
  // The records of that name, in order.
  std::vector<Record> Named(const std::string& name) const;
  void Clear() { records_.clear(); }

 private:
  void RecordCurrencyChange(const std::string& currency, std::int64_t variation, std::int64_t balance,
                            const std::string& reason, const std::string& playerId);

  std::vector<Record> records_;
};

}  // namespace cv
