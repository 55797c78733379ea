#pragma once
// The game's catalogue of analytics events, as every subsystem reports them.
// Each operation gathers its parameters as text (whole numbers in decimal,
// truth values "True"/"False", durations in whole seconds) and hands one
// named event to LogEvent. The analytics module above this layer implements
// the sending (it adds the session's common parameters) and installs itself
// here; until it does, reports go nowhere.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/time_span.h"

namespace cv {

// An event's parameters in the order they were added; numbers in decimal.
using AnalyticsParameters = std::vector<std::pair<std::string, std::string>>;

// Sets `key` to `value`, replacing an earlier parameter of that name.
void SetAnalyticsParameter(AnalyticsParameters& parameters, const std::string& key, std::string value);

class IAnalytics {
 public:
  virtual ~IAnalytics() = default;

  // Consumable item id to amount, one parameter each.
  using RewardedConsumables = std::map<std::string, std::int32_t>;
  struct ReceivedMission {
    std::string MissionId;
    std::string Difficulty;
    std::int64_t ScoreNeeded = 0;
  };

  // Sends one event; `oneTime` travels with it to the analytics SDK.
  virtual void LogEvent(const std::string& name, const AnalyticsParameters& parameters, bool oneTime) = 0;
  void LogEvent(const std::string& name, const AnalyticsParameters& parameters) { LogEvent(name, parameters, false); }

  // Screens: "ScreenDisplayed" with "ScreenName", the presented view's type.
  virtual void ScreenDisplayed(const std::string& screenName);

  // The catalogue events "catalog.currency.CurrencyVariation" of one change
  // of a currency: the variation, the balance after it, the reason and the
  // player's id. The player cache sends them after changing the balance.
  // Written here flat ("soft.variation", "soft.balance"); the module sends
  // the catalogue message itself.
  virtual void SoftCurrencyChange(std::int64_t softVariation, std::int64_t balance, const std::string& reason,
                                  const std::string& playerId);
  virtual void HardCurrencyChange(std::int64_t hardVariation, std::int64_t balance, const std::string& reason,
                                  const std::string& playerId);
  // "catalog.missions.MissionClaimed" with the rewards (flat here as
  // "rewards.<name>"), and one "catalog.missions.MissionReceived" per quest.
  virtual void QuestClaimed(const std::string& questId, const std::string& playerId,
                            const std::map<std::string, double>& rewards);
  virtual void QuestsReceived(const std::string& playerId, const std::vector<ReceivedMission>& quests);

  // Battle entry: "RequestedMatch" for an online search, "RequestedPractice"
  // for a practice match (mode "attack" or "defend").
  virtual void RequestedOnlineMatch();
  virtual void RequestedPracticeMatch(const std::string& mode);
  // One online match search, tied together by its screen's interaction id.
  virtual void MatchFound(const std::string& interactionId, const std::vector<std::string>& playerIds,
                          const std::string& host, std::int32_t port);
  virtual void MatchmakingError(const std::string& interactionId, const std::string& code);
  virtual void MatchmakingCancelled(const std::string& interactionId);

  // Economy, reported by the requestors on a successful answer.
  virtual void PurchasedAircraft(const std::string& aircraftId, std::int32_t aircraftTier, std::int64_t price,
                                 const std::string& currency, std::int64_t playerCurrencyBeforePurchase);
  virtual void PurchasedAircraftUpgrade(const std::string& aircraftId, std::int32_t aircraftTier, std::int64_t price,
                                        const std::string& currency, std::int64_t playerCurrencyBeforePurchase,
                                        const std::string& upgradedPart, std::int32_t nextLevel,
                                        std::int64_t timeToDeliverSeconds);
  virtual void ClaimedAircraftUpgrade(const std::string& aircraftId, std::int32_t aircraftTier,
                                      const std::string& upgradedPart, std::int32_t newLevel,
                                      std::int64_t timeSinceStartSeconds);
  virtual void SkippedAndClaimedAircraftUpgrade(const std::string& aircraftId, std::int32_t aircraftTier,
                                                const std::string& upgradedPart, std::int32_t newLevel,
                                                std::int64_t timeLeftToDeliverSeconds, std::int64_t price,
                                                const std::string& currency,
                                                std::int64_t playerCurrencyBeforePurchase);
  virtual void PurchasedEnergyRefill(std::int32_t energyBefore);
  virtual void FreeItemClaimed(const std::string& itemType, std::int32_t amount);
  // The event is named after the type: "MissilePackPurchased".
  virtual void ConsumablePackPurchased(const std::string& type, std::int32_t playerAircraftMaxTier,
                                       const std::string& consumableId, std::int32_t amount, std::int64_t price,
                                       const std::string& currency, std::int64_t playerCurrencyBeforePurchase,
                                       std::int32_t amountInInventoryBeforePurchase);
  // The rewarded consumables follow the fixed parameters, one each; a
  // consumable named like a parameter replaces it.
  virtual void LootboxPackPurchased(std::int32_t playerAircraftMaxTier, const std::string& qualityId,
                                    std::int64_t price, const std::string& currency,
                                    std::int64_t playerCurrencyBeforePurchase, const RewardedConsumables& rewards);
  virtual void LootboxInstantOpenPurchased(std::int32_t playerAircraftMaxTier, const std::string& qualityId,
                                           std::int64_t price, const std::string& currency,
                                           TimeSpan deliveryTimeRemaining, std::int64_t playerCurrencyBeforePurchase,
                                           const RewardedConsumables& rewards);
  virtual void StartedLootboxDelivery(const std::string& qualityId, TimeSpan totalDeliveryTime);
  virtual void ClaimLootboxRewards(const std::string& qualityId, std::int64_t hard, std::int64_t soft,
                                   const RewardedConsumables& rewards);
  virtual void PurchasedPaintJob(const std::string& paintJobId, std::int64_t price, const std::string& currency,
                                 std::int64_t playerCurrencyBeforePurchase);
  virtual void PurchasedDecal(const std::string& decalId, std::int64_t price, const std::string& currency,
                              std::int64_t playerCurrencyBeforePurchase);
  // A match's lootbox, reported under the instant-open purchase's id.
  virtual void ReceivedLootbox(const std::string& qualityId);

  // The offline tutorial ("OnboardingType" "offline-gameplay"), each event
  // named after its step: "OfflineOnboardingStepBegin-" + step.
  virtual void OfflineOnboardingStepBegin(const std::string& stepName);
  // Two events with one parameter map: "OnboardingStep-" + step, then
  // "OfflineOnboardingStepCompleted-" + step.
  virtual void OfflineOnboardingStepCompleted(const std::string& stepName);
  virtual void OfflineOnboardingSanityCheckFailed(const std::string& stepName, std::int32_t failCount);
  virtual void OfflineOnboardingPlayerDied(const std::string& stepName, std::int32_t playerDiedCount);
  virtual void OfflineOnboardingDestroyedTarget(const std::string& stepName);
  virtual void OfflineOnboardingSkipStep(const std::string& stepName);
  // A menu onboarding step ("OnboardingType" "metagame"), with its one-time flag.
  virtual void OnboardingStepCompleted(const std::string& stepName, bool oneTime);

 protected:
  // Sends two events that share one parameter map: the sender completes the
  // map of the first and the second carries the very same values.
  virtual void LogEventPair(const std::string& first, const std::string& second, const AnalyticsParameters& parameters);
};

// The game's analytics service; it may be absent.
class AnalyticsService {
 public:
  static IAnalytics* Instance();
  static void Install(std::shared_ptr<IAnalytics> analytics);
  // The installed service, or one that sends nothing.
  static IAnalytics& Events();
};

// Keeps every event instead of sending it: stands in for the analytics
// module where none is installed, and lets tests read what was reported.
class RecordingAnalytics final : public IAnalytics {
 public:
  struct Record {
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
    bool oneTime = false;
  };

  static constexpr const char* CurrencyVariationEvent = "catalog.currency.CurrencyVariation";

  using IAnalytics::LogEvent;
  void LogEvent(const std::string& name, const AnalyticsParameters& parameters, bool oneTime) override {
    records_.push_back({name, parameters, oneTime});
  }

  const std::vector<Record>& Records() const { return records_; }
  // The "ScreenName" of every "ScreenDisplayed", in order.
  std::vector<std::string> ScreenNames() const;
  // The records of that name, in order.
  std::vector<Record> Named(const std::string& name) const;
  void Clear() { records_.clear(); }

 private:
  std::vector<Record> records_;
};

}  // namespace cv
