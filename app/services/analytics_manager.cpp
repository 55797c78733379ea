/*
 * Turns economy, battle-entry and mission reports into named events with text parameters. The
 * public methods build a parameter list, let AddPrice or AddRewards extend it where several events
 * share the same tail, and pass it to Log, which hands it to the installed analytics. Nothing is
 * kept between calls, and values go out as given, with no range check. The list keeps the order in
 * which entries are added, so moving a line changes the event a recorder stores. Event names are
 * text of their own: renaming a method does not rename its event.
 */
#include "app/services/analytics_manager.h"

#include <sstream>

#include "app/services/analytics.h"

namespace cv {
namespace {

// Looks the service up on every call, so an analytics installed later receives the events from
// then on; an event logged while Instance() is null is dropped, not queued. The two-argument
// LogEvent is used, which sends oneTime as false.
void Log(const std::string& name, const AnalyticsParameters& parameters) {
  if (IAnalytics* analytics = AnalyticsService::Instance()) analytics->LogEvent(name, parameters);
}

// The cast cuts off the fraction instead of rounding: 89.9 seconds becomes "89", and anything
// under one second becomes "0".
std::string Seconds(TimeSpan time) { return std::to_string(static_cast<std::int64_t>(time.TotalSeconds())); }

// What a purchase cost and what the player held before.
void AddPrice(AnalyticsParameters& parameters, std::int64_t price, const std::string& currency,
              std::int64_t playerCurrencyBeforePurchase) {
  // These three entries are appended together and in this order, so a caller decides by the place
  // of its AddPrice call where the block sits among its own parameters.
  parameters.emplace_back("Price", std::to_string(price));
  parameters.emplace_back("Currency", currency);
  parameters.emplace_back("PlayerCurrencyBeforePurchase", std::to_string(playerCurrencyBeforePurchase));
}

// The item id itself becomes the parameter name, so the set of names varies from event to event.
// The map yields ids in ascending order, which keeps the output stable; an empty map adds nothing.
void AddRewards(AnalyticsParameters& parameters, const AnalyticsManager::RewardedConsumables& rewards) {
  for (const auto& [itemId, amount] : rewards) parameters.emplace_back(itemId, std::to_string(amount));
}

}  // namespace

// The balance is reported as passed in, so the caller has to hold on to the amount from before the
// price was taken off.
void AnalyticsManager::PurchasedAircraft(const std::string& aircraftId, std::int32_t aircraftTier, std::int64_t price,
                                         const std::string& currency, std::int64_t playerCurrencyBeforePurchase) {
  AnalyticsParameters parameters{{"AircraftId", aircraftId}, {"AircraftTier", std::to_string(aircraftTier)}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  Log("PurchasedAircraft", parameters);
}

// Carries the same five leading parameters as PurchasedAircraft, then the upgrade's own three. The
// level is the one being bought, and the delivery time is already in seconds, so it does not pass
// through Seconds.
void AnalyticsManager::PurchasedAircraftUpgrade(const std::string& aircraftId, std::int32_t aircraftTier,
                                                std::int64_t price, const std::string& currency,
                                                std::int64_t playerCurrencyBeforePurchase,
                                                const std::string& upgradedPart, std::int32_t nextLevel,
                                                std::int64_t timeToDeliverSeconds) {
  AnalyticsParameters parameters{{"AircraftId", aircraftId}, {"AircraftTier", std::to_string(aircraftTier)}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  parameters.emplace_back("UpgradedPartName", upgradedPart);
  parameters.emplace_back("NextLevel", std::to_string(nextLevel));
  parameters.emplace_back("TimeToDeliverInSeconds", std::to_string(timeToDeliverSeconds));
  Log("PurchasedAircraftUpgrade", parameters);
}

// An upgrade collected without a payment: no price block, and the time counts forward from the
// start of the upgrade.
void AnalyticsManager::ClaimedAircraftUpgrade(const std::string& aircraftId, std::int32_t aircraftTier,
                                              const std::string& upgradedPart, std::int32_t newLevel,
                                              std::int64_t timeSinceStartSeconds) {
  Log("ClaimedAircraftUpgrade", {{"AircraftId", aircraftId},
                                 {"AircraftTier", std::to_string(aircraftTier)},
                                 {"UpgradedPartName", upgradedPart},
                                 {"NewLevel", std::to_string(newLevel)},
                                 {"TimeSinceUpgradeStartedInSeconds", std::to_string(timeSinceStartSeconds)}});
}

// Here the time is what was still left when the player paid to skip it, the opposite direction to
// ClaimedAircraftUpgrade. The price block comes last, after the upgrade's details.
void AnalyticsManager::SkippedAndClaimedAircraftUpgrade(const std::string& aircraftId, std::int32_t aircraftTier,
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
  Log("SkippedAndClaimedAircraftUpgrade", parameters);
}

void AnalyticsManager::RequestedOnlineMatch() { Log("RequestedMatch", {{"Type", "online"}, {"GameMode", "3v3"}}); }

// The mode is appended unchecked: "attack" is sent as "Practice-attack", and an empty mode as
// "Practice-".
void AnalyticsManager::RequestedPracticeMatch(const std::string& mode) {
  Log("RequestedPractice", {{"Type", "offline"}, {"GameMode", "Practice-" + mode}});
}

void AnalyticsManager::PurchasedEnergyRefill(std::int32_t energyBefore) {
  Log("EnergyRefill", {{"EnergyBeforeRefill", std::to_string(energyBefore)}});
}

void AnalyticsManager::FreeItemClaimed(const std::string& itemType, std::int32_t amount) {
  Log("FreeItemClaimed", {{"ItemType", itemType}, {"Amount", std::to_string(amount)}});
}

// The type is used only as the prefix of the event name and is not repeated as a parameter. The
// amount is the pack's content, while the last parameter is the stock held before the pack was
// added.
void AnalyticsManager::ConsumablePackPurchased(const std::string& type, std::int32_t playerAircraftMaxTier,
                                               const std::string& consumableId, std::int32_t amount,
                                               std::int64_t price, const std::string& currency,
                                               std::int64_t playerCurrencyBeforePurchase,
                                               std::int32_t amountInInventoryBeforePurchase) {
  AnalyticsParameters parameters{{"PlayerAircraftMaxTier", std::to_string(playerAircraftMaxTier)},
                                 {"ConsumableId", consumableId},
                                 {"Amount", std::to_string(amount)}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  parameters.emplace_back("AmountInInventoryBeforePurchase", std::to_string(amountInInventoryBeforePurchase));
  Log(type + "PackPurchased", parameters);
}

// The rewards are added after the price block, so the fixed names keep their positions however
// many items the pack gave.
void AnalyticsManager::LootboxPackPurchased(std::int32_t playerAircraftMaxTier, const std::string& qualityId,
                                            std::int64_t price, const std::string& currency,
                                            std::int64_t playerCurrencyBeforePurchase,
                                            const RewardedConsumables& rewards) {
  AnalyticsParameters parameters{{"PlayerAircraftMaxTier", std::to_string(playerAircraftMaxTier)},
                                 {"QualityId", qualityId}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  AddRewards(parameters, rewards);
  Log("LootboxPackPurchased", parameters);
}

void AnalyticsManager::LootboxInstantOpenPurchased(std::int32_t playerAircraftMaxTier, const std::string& qualityId,
                                                   std::int64_t price, const std::string& currency,
                                                   TimeSpan deliveryTimeRemaining,
                                                   std::int64_t playerCurrencyBeforePurchase,
                                                   const RewardedConsumables& rewards) {
  // The price entries are written out here instead of through AddPrice because the remaining
  // delivery time stands between the currency and the balance.
  AnalyticsParameters parameters{{"PlayerAircraftMaxTier", std::to_string(playerAircraftMaxTier)},
                                 {"QualityId", qualityId},
                                 {"Price", std::to_string(price)},
                                 {"Currency", currency},
                                 {"DeliveryTimeRemainingSeconds", Seconds(deliveryTimeRemaining)},
                                 {"PlayerCurrencyBeforePurchase", std::to_string(playerCurrencyBeforePurchase)}};
  AddRewards(parameters, rewards);
  // The event name ends in "Purchase", unlike the method's name; whoever reads the events has to
  // match this exact text.
  Log("LootboxInstantOpenPurchase", parameters);
}

// Reports the full length of the delivery at its start, under an event name that begins with
// "Start", not "Started".
void AnalyticsManager::StartedLootboxDelivery(const std::string& qualityId, TimeSpan totalDeliveryTime) {
  Log("StartLootboxDelivery", {{"QualityId", qualityId}, {"TotalDeliveryTimeSeconds", Seconds(totalDeliveryTime)}});
}

void AnalyticsManager::ClaimLootboxRewards(const std::string& qualityId, std::int64_t hard, std::int64_t soft,
                                           const RewardedConsumables& rewards) {
  // Both currency amounts are sent even when zero, as "0"; consumables appear only if the map
  // holds them.
  AnalyticsParameters parameters{
      {"QualityId", qualityId}, {"Hard", std::to_string(hard)}, {"Soft", std::to_string(soft)}};
  AddRewards(parameters, rewards);
  Log("ClaimLootboxRewards", parameters);
}

void AnalyticsManager::PurchasedPaintJob(const std::string& paintJobId, std::int64_t price,
                                         const std::string& currency, std::int64_t playerCurrencyBeforePurchase) {
  AnalyticsParameters parameters{{"PaintJobId", paintJobId}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  Log("PurchasedPaintJob", parameters);
}

void AnalyticsManager::PurchasedDecal(const std::string& decalId, std::int64_t price, const std::string& currency,
                                      std::int64_t playerCurrencyBeforePurchase) {
  AnalyticsParameters parameters{{"DecalId", decalId}};
  AddPrice(parameters, price, currency, playerCurrencyBeforePurchase);
  Log("PurchasedDecal", parameters);
}

// The player id goes first although it is the second argument; both ids are strings, so swapped
// arguments would still compile.
void AnalyticsManager::QuestClaimed(const std::string& questId, const std::string& playerId,
                                    const std::map<std::string, double>& rewards) {
  AnalyticsParameters parameters{{"player_id", playerId}, {"mission_id", questId}};
  for (const auto& [name, amount] : rewards) {
    // A stream is used because std::to_string would pad a double: 250.0 becomes "250" here, not
    // "250.000000", and 12.5 stays "12.5". The default format keeps up to six significant digits.
    // A new stream for each reward keeps one amount's text out of the next.
    std::ostringstream text;
    text << amount;
    parameters.emplace_back("rewards." + name, text.str());
  }
  Log("catalog.missions.MissionClaimed", parameters);
}

void AnalyticsManager::QuestsReceived(const std::string& playerId, const std::vector<ReceivedMission>& quests) {
  // One event per quest, in the vector's order, each repeating the player id so that it can be
  // read alone. An empty vector sends nothing.
  for (const ReceivedMission& quest : quests)
    Log("catalog.missions.MissionReceived", {{"player_id", playerId},
                                             {"mission_id", quest.MissionId},
                                             {"score_needed", std::to_string(quest.ScoreNeeded)},
                                             {"difficulty", quest.Difficulty}});
}

}  // namespace cv
