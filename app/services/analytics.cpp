/*
 * Turns game happenings into named analytics events with text parameters. Each reporting method of
 * IAnalytics builds an ordered list of key and value pairs and hands it to LogEvent, the one call
 * an implementation has to supply to receive them. Callers reach the installed implementation
 * through AnalyticsService::Events, which falls back to a silent one, so reporting needs no null
 * check. RecordingAnalytics adds queries over the events it holds. Event names and keys are plain
 * strings matched by their exact text, so changing one changes what its readers must look for.
 */
#include "app/services/analytics.h"

#include <sstream>

namespace cv {
namespace {

// One currency's change, as the catalogue's CurrencyVariation names it.
AnalyticsParameters CurrencyVariationParameters(const std::string& currency, std::int64_t variation,
                                                std::int64_t balance, const std::string& reason,
                                                const std::string& playerId) {
  // The currency becomes part of the key: "soft" with variation 50 and balance 200 gives
  // soft.variation = 50 and soft.balance = 200.
  return {{"player_id", playerId},
          {"reason", reason},
          {currency + ".variation", std::to_string(variation)},
          {currency + ".balance", std::to_string(balance)}};
}

// Returns a reference so that Install can assign through it. The pointer is created on first use,
// which makes it usable during the start-up of other static objects, and it is empty until
// something is installed.
std::shared_ptr<IAnalytics>& InstalledAnalytics() {
  static std::shared_ptr<IAnalytics> instance;
  return instance;
}

// Where reports go while no analytics is installed.
class SilentAnalytics final : public IAnalytics {
 public:
  using IAnalytics::LogEvent;
  // The reports defined below all end in LogEvent, so this empty body silences them. Declaring the
  // name here would hide the base class's other forms of it, which is why the using line stands
  // above.
  void LogEvent(const std::string&, const AnalyticsParameters&, bool) override {}
};

// The cast drops the fraction instead of rounding: 90.9 seconds is reported as "90".
std::string WholeSeconds(TimeSpan time) { return std::to_string(static_cast<std::int64_t>(time.TotalSeconds())); }

// What a purchase cost and what the player held before.
void AddPrice(AnalyticsParameters& parameters, std::int64_t price, const std::string& currency,
              std::int64_t playerCurrencyBeforePurchase) {
  // Goes through SetAnalyticsParameter, so a key already in the list is overwritten in place and
  // not sent twice.
  SetAnalyticsParameter(parameters, "Price", std::to_string(price));
  SetAnalyticsParameter(parameters, "Currency", currency);
  SetAnalyticsParameter(parameters, "PlayerCurrencyBeforePurchase", std::to_string(playerCurrencyBeforePurchase));
}

void AddRewards(AnalyticsParameters& parameters, const IAnalytics::RewardedConsumables& rewards) {
  // The item id itself is the key, with no prefix, so it shares one key space with the event's
  // other parameters; for a repeated key the later amount stays.
  for (const auto& [itemId, amount] : rewards) SetAnalyticsParameter(parameters, itemId, std::to_string(amount));
}

// The common parameters of offline steps that carry no count. Events with a count write their own
// list to place it between these two.
AnalyticsParameters OfflineStep(const std::string& stepName) {
  return {{"StepName", stepName}, {"OnboardingType", "offline-gameplay"}};
}

}  // namespace

// Keeps keys unique in a list that also keeps its order. Setting A to 3 in (A=1, B=2) gives (A=3,
// B=2), while a new key C goes to the end. The search is linear, which suits the handful of
// parameters an event has.
void SetAnalyticsParameter(AnalyticsParameters& parameters, const std::string& key, std::string value) {
  for (auto& [name, existing] : parameters)
    if (name == key) {
      existing = std::move(value);
      // Has to return here: the value has been moved from, and going on would append the key a
      // second time.
      return;
    }
  parameters.emplace_back(key, std::move(value));
}

// Null while nothing is installed. The pointer is borrowed: the service keeps the shared
// ownership.
IAnalytics* AnalyticsService::Instance() { return InstalledAnalytics().get(); }
// Replaces the previous instance and gives up the service's share in it; passing null goes back to
// silence.
void AnalyticsService::Install(std::shared_ptr<IAnalytics> analytics) { InstalledAnalytics() = std::move(analytics); }
// Looks up the instance on every call, so a newly installed one is used from the next report on.
// Fetch the reference anew for each use: one kept across an Install may outlive its object.
IAnalytics& AnalyticsService::Events() {
  static SilentAnalytics silent;
  IAnalytics* installed = Instance();
  return installed ? *installed : silent;
}

// Sends the same parameters under two names, first then second, both with the one-time flag off.
void IAnalytics::LogEventPair(const std::string& first, const std::string& second,
                              const AnalyticsParameters& parameters) {
  LogEvent(first, parameters, false);
  LogEvent(second, parameters, false);
}

// RecordingAnalytics::ScreenNames searches for this event name and this key, so the two have to
// change together.
void IAnalytics::ScreenDisplayed(const std::string& screenName) {
  LogEvent("ScreenDisplayed", {{"ScreenName", screenName}});
}

// Soft and hard changes share one event name; a reader tells them apart by the prefix of the
// variation and balance keys.
void IAnalytics::SoftCurrencyChange(std::int64_t softVariation, std::int64_t balance, const std::string& reason,
                                    const std::string& playerId) {
  LogEvent("catalog.currency.CurrencyVariation",
           CurrencyVariationParameters("soft", softVariation, balance, reason, playerId));
}

void IAnalytics::HardCurrencyChange(std::int64_t hardVariation, std::int64_t balance, const std::string& reason,
                                    const std::string& playerId) {
  LogEvent("catalog.currency.CurrencyVariation",
           CurrencyVariationParameters("hard", hardVariation, balance, reason, playerId));
}

// Rewards follow the two ids in the map's sorted key order. Map keys are unique, so plain
// appending cannot repeat one.
void IAnalytics::QuestClaimed(const std::string& questId, const std::string& playerId,
                              const std::map<std::string, double>& rewards) {
  AnalyticsParameters parameters{{"player_id", playerId}, {"mission_id", questId}};
  for (const auto& [name, amount] : rewards) {
    // A fresh stream for each reward starts empty. Stream output drops trailing zeros: 100.0
    // becomes "100" and 2.5 stays "2.5", where std::to_string would give "100.000000".
    std::ostringstream text;
    text << amount;
    parameters.emplace_back("rewards." + name, text.str());
  }
  LogEvent("catalog.missions.MissionClaimed", parameters);
}

// Sends one event for each quest, in the order given; an empty list sends nothing.
void IAnalytics::QuestsReceived(const std::string& playerId, const std::vector<ReceivedMission>& quests) {
  for (const ReceivedMission& quest : quests)
    LogEvent("catalog.missions.MissionReceived", {{"player_id", playerId},
                                                  {"mission_id", quest.MissionId},
                                                  {"score_needed", std::to_string(quest.ScoreNeeded)},
                                                  {"difficulty", quest.Difficulty}});
}

void IAnalytics::RequestedOnlineMatch() { LogEvent("RequestedMatch", {{"Type", "online"}, {"GameMode", "3v3"}}); }

// The mode is put behind a fixed prefix, so "Duel" is reported as "Practice-Duel".
void IAnalytics::RequestedPracticeMatch(const std::string& mode) {
  LogEvent("RequestedPractice", {{"Type", "offline"}, {"GameMode", "Practice-" + mode}});
}

void IAnalytics::MatchFound(const std::string& interactionId, const std::vector<std::string>& playerIds,
                            const std::string& host, std::int32_t port) {
  std::string players;
  // Each id is followed by a bar and the last bar is removed afterwards: ids a and b give "a|b|"
  // and then "a|b".
  for (const std::string& id : playerIds) players += id + "|";
  // The check is needed because pop_back on an empty string is undefined; with no players the
  // value stays empty.
  if (!players.empty()) players.pop_back();
  LogEvent("MatchFound", {{"InteractionId", interactionId},
                          {"Players", players},
                          {"RoomAddress", host + ":" + std::to_string(port)}});
}

// Uses the same InteractionId key as MatchFound and MatchmakingCancelled, so the outcomes of one
// request can be matched up.
void IAnalytics::MatchmakingError(const std::string& interactionId, const std::string& code) {
  LogEvent("MatchmakingError", {{"InteractionId", interactionId}, {"ErrorCode", code}});
}

void IAnalytics::MatchmakingCancelled(const std::string& interactionId) {
  LogEvent("MatchmakingCancelled", {{"InteractionId", interactionId}});
}

// Identity comes first, then the three price parameters that the purchase events have in common.
void IAnalytics::PurchasedAircraft(const std::string& aircraftId, std::int32_t aircraftTier, std::int64_t price,
                                   const std::string& currency, std::int64_t playerCurrencyBeforePurchase) {
  AnalyticsParameters parameters{{"AircraftId", aircraftId}, {"AircraftTier", std::to_string(aircraftTier)}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  LogEvent("PurchasedAircraft", parameters);
}

void IAnalytics::PurchasedAircraftUpgrade(const std::string& aircraftId, std::int32_t aircraftTier, std::int64_t price,
                                          const std::string& currency, std::int64_t playerCurrencyBeforePurchase,
                                          const std::string& upgradedPart, std::int32_t nextLevel,
                                          std::int64_t timeToDeliverSeconds) {
  AnalyticsParameters parameters{{"AircraftId", aircraftId}, {"AircraftTier", std::to_string(aircraftTier)}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  // Plain appending is enough here, as none of these three keys is in the list yet.
  parameters.emplace_back("UpgradedPartName", upgradedPart);
  parameters.emplace_back("NextLevel", std::to_string(nextLevel));
  parameters.emplace_back("TimeToDeliverInSeconds", std::to_string(timeToDeliverSeconds));
  LogEvent("PurchasedAircraftUpgrade", parameters);
}

// Carries no price, and its time counts from the start of the upgrade. The level key is NewLevel
// here but NextLevel in the purchase event.
void IAnalytics::ClaimedAircraftUpgrade(const std::string& aircraftId, std::int32_t aircraftTier,
                                        const std::string& upgradedPart, std::int32_t newLevel,
                                        std::int64_t timeSinceStartSeconds) {
  LogEvent("ClaimedAircraftUpgrade", {{"AircraftId", aircraftId},
                                      {"AircraftTier", std::to_string(aircraftTier)},
                                      {"UpgradedPartName", upgradedPart},
                                      {"NewLevel", std::to_string(newLevel)},
                                      {"TimeSinceUpgradeStartedInSeconds", std::to_string(timeSinceStartSeconds)}});
}

// Combines a claim with a purchase: the time is what was still left to wait, and the price is what
// skipping it cost.
void IAnalytics::SkippedAndClaimedAircraftUpgrade(const std::string& aircraftId, std::int32_t aircraftTier,
                                                  const std::string& upgradedPart, std::int32_t newLevel,
                                                  std::int64_t timeLeftToDeliverSeconds, std::int64_t price,
                                                  const std::string& currency,
                                                  std::int64_t playerCurrencyBeforePurchase) {
  AnalyticsParameters parameters{{"AircraftId", aircraftId},
                                 {"AircraftTier", std::to_string(aircraftTier)},
                                 {"UpgradedPartName", upgradedPart},
                                 {"NewLevel", std::to_string(newLevel)},
                                 {"TimeLeftToDeliverInSeconds", std::to_string(timeLeftToDeliverSeconds)}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  LogEvent("SkippedAndClaimedAircraftUpgrade", parameters);
}

// The event is named EnergyRefill, shorter than the method, so search for it by that text.
void IAnalytics::PurchasedEnergyRefill(std::int32_t energyBefore) {
  LogEvent("EnergyRefill", {{"EnergyBeforeRefill", std::to_string(energyBefore)}});
}

void IAnalytics::FreeItemClaimed(const std::string& itemType, std::int32_t amount) {
  LogEvent("FreeItemClaimed", {{"ItemType", itemType}, {"Amount", std::to_string(amount)}});
}

// The type becomes part of the event name, so each type is an event of its own: "Missile" is sent
// as "MissilePackPurchased".
void IAnalytics::ConsumablePackPurchased(const std::string& type, std::int32_t playerAircraftMaxTier,
                                         const std::string& consumableId, std::int32_t amount, std::int64_t price,
                                         const std::string& currency, std::int64_t playerCurrencyBeforePurchase,
                                         std::int32_t amountInInventoryBeforePurchase) {
  AnalyticsParameters parameters{{"PlayerAircraftMaxTier", std::to_string(playerAircraftMaxTier)},
                                 {"ConsumableId", consumableId},
                                 {"Amount", std::to_string(amount)}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  parameters.emplace_back("AmountInInventoryBeforePurchase", std::to_string(amountInInventoryBeforePurchase));
  LogEvent(type + "PackPurchased", parameters);
}

void IAnalytics::LootboxPackPurchased(std::int32_t playerAircraftMaxTier, const std::string& qualityId,
                                      std::int64_t price, const std::string& currency,
                                      std::int64_t playerCurrencyBeforePurchase, const RewardedConsumables& rewards) {
  AnalyticsParameters parameters{{"PlayerAircraftMaxTier", std::to_string(playerAircraftMaxTier)},
                                 {"QualityId", qualityId}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  // Added last, so the rewards stand behind the fixed parameters, one entry for each item id.
  AddRewards(parameters, rewards);
  LogEvent("LootboxPackPurchased", parameters);
}

void IAnalytics::LootboxInstantOpenPurchased(std::int32_t playerAircraftMaxTier, const std::string& qualityId,
                                             std::int64_t price, const std::string& currency,
                                             TimeSpan deliveryTimeRemaining, std::int64_t playerCurrencyBeforePurchase,
                                             const RewardedConsumables& rewards) {
  // Writes the price parameters out itself, because the remaining time stands between Currency and
  // PlayerCurrencyBeforePurchase; AddPrice would add its three in one run.
  AnalyticsParameters parameters{{"PlayerAircraftMaxTier", std::to_string(playerAircraftMaxTier)},
                                 {"QualityId", qualityId},
                                 {"Price", std::to_string(price)},
                                 {"Currency", currency},
                                 {"DeliveryTimeRemainingSeconds", WholeSeconds(deliveryTimeRemaining)},
                                 {"PlayerCurrencyBeforePurchase", std::to_string(playerCurrencyBeforePurchase)}};
  AddRewards(parameters, rewards);
  // This name ends in Purchase, unlike the method's and unlike the other lootbox purchase event.
  LogEvent("LootboxInstantOpenPurchase", parameters);
}

// The event name starts with Start, not Started, and the time is the full delivery time cut to
// whole seconds.
void IAnalytics::StartedLootboxDelivery(const std::string& qualityId, TimeSpan totalDeliveryTime) {
  LogEvent("StartLootboxDelivery",
           {{"QualityId", qualityId}, {"TotalDeliveryTimeSeconds", WholeSeconds(totalDeliveryTime)}});
}

// Hard and soft amounts are sent even when they are zero, while consumables appear only if they
// are in the rewards.
void IAnalytics::ClaimLootboxRewards(const std::string& qualityId, std::int64_t hard, std::int64_t soft,
                                     const RewardedConsumables& rewards) {
  AnalyticsParameters parameters{
      {"QualityId", qualityId}, {"Hard", std::to_string(hard)}, {"Soft", std::to_string(soft)}};
  AddRewards(parameters, rewards);
  LogEvent("ClaimLootboxRewards", parameters);
}

void IAnalytics::PurchasedPaintJob(const std::string& paintJobId, std::int64_t price, const std::string& currency,
                                   std::int64_t playerCurrencyBeforePurchase) {
  AnalyticsParameters parameters{{"PaintJobId", paintJobId}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  LogEvent("PurchasedPaintJob", parameters);
}

void IAnalytics::PurchasedDecal(const std::string& decalId, std::int64_t price, const std::string& currency,
                                std::int64_t playerCurrencyBeforePurchase) {
  AnalyticsParameters parameters{{"DecalId", decalId}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  LogEvent("PurchasedDecal", parameters);
}

// The step is in the event name as well as in the parameters: "Takeoff" is sent as
// "OfflineOnboardingStepBegin-Takeoff" with StepName "Takeoff".
void IAnalytics::OfflineOnboardingStepBegin(const std::string& stepName) {
  LogEvent("OfflineOnboardingStepBegin-" + stepName, OfflineStep(stepName));
}

// Reported twice, once under the "OnboardingStep-" prefix that OnboardingStepCompleted also uses,
// and once under an offline name. Under the shared prefix, OnboardingType tells offline steps from
// metagame ones.
void IAnalytics::OfflineOnboardingStepCompleted(const std::string& stepName) {
  LogEventPair("OnboardingStep-" + stepName, "OfflineOnboardingStepCompleted-" + stepName, OfflineStep(stepName));
}

void IAnalytics::OfflineOnboardingSanityCheckFailed(const std::string& stepName, std::int32_t failCount) {
  LogEvent("OfflineOnboardingSanityCheckFailed-" + stepName, {{"StepName", stepName},
                                                              {"FailCount", std::to_string(failCount)},
                                                              {"OnboardingType", "offline-gameplay"}});
}

// The count is passed in by the caller; nothing is added up here.
void IAnalytics::OfflineOnboardingPlayerDied(const std::string& stepName, std::int32_t playerDiedCount) {
  LogEvent("OfflineOnboardingPlayerDied-" + stepName, {{"StepName", stepName},
                                                       {"PlayerDiedCount", std::to_string(playerDiedCount)},
                                                       {"OnboardingType", "offline-gameplay"}});
}

void IAnalytics::OfflineOnboardingDestroyedTarget(const std::string& stepName) {
  LogEvent("OfflineOnboardingDestroyedTarget-" + stepName, OfflineStep(stepName));
}

void IAnalytics::OfflineOnboardingSkipStep(const std::string& stepName) {
  LogEvent("OfflineOnboardingSkipStep-" + stepName, OfflineStep(stepName));
}

// The one report here that lets its caller choose the one-time flag, which it hands to LogEvent
// unchanged.
void IAnalytics::OnboardingStepCompleted(const std::string& stepName, bool oneTime) {
  LogEvent("OnboardingStep-" + stepName, {{"StepName", stepName}, {"OnboardingType", "metagame"}}, oneTime);
}

// Returns copies in recorded order, so the result stays valid when more events are recorded. The
// name has to match in full; no match gives an empty list.
std::vector<RecordingAnalytics::Record> RecordingAnalytics::Named(const std::string& name) const {
  std::vector<Record> out;
  for (const auto& r : records_)
    if (r.name == name) out.push_back(r);
  return out;
}

// Lists a screen once for each time it was reported, repeats included, in recorded order.
std::vector<std::string> RecordingAnalytics::ScreenNames() const {
  std::vector<std::string> names;
  for (const auto& r : records_)
    if (r.name == "ScreenDisplayed")
      for (const auto& [key, value] : r.parameters)
        if (key == "ScreenName") names.push_back(value);
  return names;
}

}  // namespace cv
