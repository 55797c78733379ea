/*
 * Declares static reporting calls that need no instance and share no state, so a requestor can
 * call them in any order. Amounts and times are passed as numbers or TimeSpan and become text only
 * in the implementation. The calls do not return whether an event was sent, so game logic cannot
 * depend on it.
 */
#pragma once
// The economy events the requestors report: each builds its parameters
// (numbers in decimal, times in whole seconds) and logs one event on the
// installed analytics; nothing without one.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/text/time_span.h"

namespace cv {

// A group of static functions; the receiver is found through AnalyticsService at the time of each
// call.
class AnalyticsManager {
 public:
  // Consumable item id to amount, one parameter each.
  using RewardedConsumables = std::map<std::string, std::int32_t>;

  // The last argument is the balance before the price was deducted, in the currency named beside
  // it; the same holds for the other purchase calls.
  static void PurchasedAircraft(const std::string& aircraftId, std::int32_t aircraftTier, std::int64_t price,
                                const std::string& currency, std::int64_t playerCurrencyBeforePurchase);
  // Several neighbouring arguments are plain integers of the same type, such as the price and the
  // balance, so the compiler does not catch a swap.
  static void PurchasedAircraftUpgrade(const std::string& aircraftId, std::int32_t aircraftTier, std::int64_t price,
                                       const std::string& currency, std::int64_t playerCurrencyBeforePurchase,
                                       const std::string& upgradedPart, std::int32_t nextLevel,
                                       std::int64_t timeToDeliverSeconds);
  // Takes the level reached and the seconds elapsed since the upgrade started.
  static void ClaimedAircraftUpgrade(const std::string& aircraftId, std::int32_t aircraftTier,
                                     const std::string& upgradedPart, std::int32_t newLevel,
                                     std::int64_t timeSinceStartSeconds);
  // Takes the seconds that were still to run, not those elapsed, together with the price paid to
  // skip them.
  static void SkippedAndClaimedAircraftUpgrade(const std::string& aircraftId, std::int32_t aircraftTier,
                                               const std::string& upgradedPart, std::int32_t newLevel,
                                               std::int64_t timeLeftToDeliverSeconds, std::int64_t price,
                                               const std::string& currency,
                                               std::int64_t playerCurrencyBeforePurchase);
  // Battle entry: "RequestedMatch" for an online search, "RequestedPractice"
  // for a practice match (mode "attack" or "defend").
  static void RequestedOnlineMatch();
  // The mode becomes the ending of the "GameMode" value, after "Practice-".
  static void RequestedPracticeMatch(const std::string& mode);
  // Expects the energy from before the refill, so read it before changing the player's energy.
  static void PurchasedEnergyRefill(std::int32_t energyBefore);
  static void FreeItemClaimed(const std::string& itemType, std::int32_t amount);
  // The event is named after the type: "MissilePackPurchased".
  static void ConsumablePackPurchased(const std::string& type, std::int32_t playerAircraftMaxTier,
                                      const std::string& consumableId, std::int32_t amount, std::int64_t price,
                                      const std::string& currency, std::int64_t playerCurrencyBeforePurchase,
                                      std::int32_t amountInInventoryBeforePurchase);
  // The map's keys become parameter names beside the fixed ones; pass an empty map when no
  // consumable was given.
  static void LootboxPackPurchased(std::int32_t playerAircraftMaxTier, const std::string& qualityId,
                                   std::int64_t price, const std::string& currency,
                                   std::int64_t playerCurrencyBeforePurchase, const RewardedConsumables& rewards);
  // The remaining time is a TimeSpan, cut to whole seconds when sent: 1 minute 30.7 seconds gives
  // "90".
  static void LootboxInstantOpenPurchased(std::int32_t playerAircraftMaxTier, const std::string& qualityId,
                                          std::int64_t price, const std::string& currency,
                                          TimeSpan deliveryTimeRemaining, std::int64_t playerCurrencyBeforePurchase,
                                          const RewardedConsumables& rewards);
  // Expects the whole delivery time, not what is left of it.
  static void StartedLootboxDelivery(const std::string& qualityId, TimeSpan totalDeliveryTime);
  // Hard comes before soft; both are 64-bit integers, so mind the order.
  static void ClaimLootboxRewards(const std::string& qualityId, std::int64_t hard, std::int64_t soft,
                                  const RewardedConsumables& rewards);
  static void PurchasedPaintJob(const std::string& paintJobId, std::int64_t price, const std::string& currency,
                                std::int64_t playerCurrencyBeforePurchase);
  static void PurchasedDecal(const std::string& decalId, std::int64_t price, const std::string& currency,
                             std::int64_t playerCurrencyBeforePurchase);
  // The catalogue's mission events: one "catalog.missions.MissionClaimed"
  // with the rewards (one parameter "rewards.<name>" each), and one
  // "catalog.missions.MissionReceived" per quest given.
  struct ReceivedMission {
    // Sent as "mission_id"; Difficulty below is likewise passed on as free text, without a check
    // against known values.
    std::string MissionId;
    std::string Difficulty;
    // A quest whose score is not filled in is still reported, with "0".
    std::int64_t ScoreNeeded = 0;
  };
  // Amounts are doubles, unlike the integer consumables, so a fractional reward keeps its fraction
  // within six significant digits.
  static void QuestClaimed(const std::string& questId, const std::string& playerId,
                           const std::map<std::string, double>& rewards);
  // The player id applies to all quests of the call; an empty list reports nothing.
  static void QuestsReceived(const std::string& playerId, const std::vector<ReceivedMission>& quests);
};

}  // namespace cv
