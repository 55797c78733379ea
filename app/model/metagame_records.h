#pragma once
// Plain records of the player model that the app shell reads: the
// authenticated player, prices, leagues, deliveries and the small
// vocabularies (lootbox qualities, delivered item types).
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "combat/data/aircraft_upgrade_info.h"
#include "combat/data/purchase_info.h"
#include "platform/text/date_time.h"
#include "platform/text/time_span.h"

namespace protos {
class Rewards;
}

namespace cv {

// The authenticated player, as the credentials file holds it.
struct Player {
  std::string Id;
  std::string SecurityToken;
  bool operator==(const Player&) const = default;
};

// The player's place in the leagues.
struct League {
  std::string TierId{};
  std::int32_t TierIndex = 0;
  // Counted from 1, the best division of a tier.
  std::int32_t Division = 1;
  std::int64_t SoftCurrencyMatchBonus = 0;
  std::int64_t SoftCurrencyPromotionReward = 0;

  // Leagues compare by tier, then by division: division 1 is the best of a tier.
  bool operator==(const League& o) const { return TierIndex == o.TierIndex && Division == o.Division; }
  std::strong_ordering operator<=>(const League& o) const {
    if (TierIndex != o.TierIndex) return TierIndex <=> o.TierIndex;
    return o.Division <=> Division;
  }
};

// The kinds of delivered item.
struct ItemType {
  static constexpr const char* Lootbox = "Lootbox";
  static constexpr const char* AircraftUpgrade = "AircraftUpgrade";
};

struct MetagamePendingDelivery {
  std::string ItemType;
  std::string ItemId;
  DateTime CreatedAt{};
  // The UTC instant at which the delivery becomes claimable.
  DateTime ReadyAt{};
  // Set by the backend, or by the deliveries cache's tick once ReadyAt has passed.
  bool IsClaimable = false;

  // Until ReadyAt by the trusted clock; zero once it has passed, never negative.
  TimeSpan TimeRemaining() const;
};

// The closed set of lootbox qualities; instances compare by identity.
class LootboxQuality {
 public:
  static const LootboxQuality Bronze;
  static const LootboxQuality Silver;
  static const LootboxQuality Gold;
  static const LootboxQuality Platinum;
  static const LootboxQuality Diamond;
  static const LootboxQuality Tutorial;
  // The six, in this order.
  static const std::vector<const LootboxQuality*>& qualities();

  // The first quality whose id equals `text` ignoring case; throws
  // std::invalid_argument "Invalid lootbox quality " + text otherwise.
  static const LootboxQuality& FromString(std::string_view text);

  const std::string& Id() const { return id_; }
  const std::string& ToString() const { return id_; }
  bool operator==(const LootboxQuality& o) const { return this == &o; }

  LootboxQuality(const LootboxQuality&) = delete;
  LootboxQuality& operator=(const LootboxQuality&) = delete;

 private:
  explicit LootboxQuality(std::string id) : id_(std::move(id)) {}
  std::string id_;
};

struct RewardCurrency {
  std::int64_t Hard = 0;
  std::int64_t Soft = 0;
};

struct RewardConsumable {
  std::string ItemId;
  std::int32_t Amount = 0;
};

// What a quest, a chest or a purchase grants.
struct Reward {
  static constexpr const char* HardCurrency = "HardCurrency";
  static constexpr const char* SoftCurrency = "SoftCurrency";

  // Absent: the reward grants no currency at all (present with zeros still
  // books both amounts).
  std::optional<RewardCurrency> Currency;
  std::vector<RewardConsumable> Consumables;

  // Built by the metagame, which reads the backend's messages.
  static Reward BuildReward(const protos::Rewards& rewards);
  // For analytics: each consumable's amount (a later id replaces an earlier
  // one), then the currencies that are not 0.
  std::map<std::string, double> ToRewardsDictionary() const;
};

enum class LeaderboardType { Global = 0, Regional = 1, League = 2 };

enum class ClanWarStatus { None = 0, Waiting = 1, Ongoing = 2, Processing = 3, Victory = 4, Defeat = 5 };

}  // namespace cv
