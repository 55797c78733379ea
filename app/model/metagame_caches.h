#pragma once
// The player-model caches as the app shell reads them. Each cache is
// observable (MetagameCache) and read-only here; the metagame fills the real
// ones from the backend, the in-memory ones (in_memory_caches.h) from code.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/game_data.h"
#include "app/model/metagame_cache.h"
#include "app/model/metagame_records.h"
#include "platform/text/date_time.h"
#include "platform/text/time_span.h"

namespace cv {

class IMetagamePlayerCache : public MetagameCache<IMetagamePlayerCache> {
 public:
  virtual const std::string& PlayerId() const = 0;
  // Empty before the player chose one.
  virtual const std::string& Name() const = 0;
  virtual const std::string& CountryCode() const = 0;
  // Empty without a clan.
  virtual const std::string& ClanId() const = 0;
  virtual std::int64_t XP() const = 0;
  virtual std::int64_t HardCurrency() const = 0;
  virtual std::int64_t SoftCurrency() const = 0;
  virtual std::int32_t Wins() const = 0;
  virtual std::int32_t Losses() const = 0;
  virtual std::int32_t NameChanges() const = 0;
  // The purchase tier prices are read at.
  virtual std::int32_t Tier() const = 0;
  // Tiers and divisions counted together from the lowest.
  virtual std::int32_t LeagueIndex() const = 0;
  virtual cv::League League() const = 0;
  // The rank for the player's XP; none without a ranks ladder.
  virtual const cv::Rank* Rank() const = 0;
  // True while a league change waits to be shown; the previous league is
  // read only then.
  virtual bool LeagueChanged() const = 0;
  virtual std::int32_t PreviousLeagueIndex() const = 0;
  virtual cv::League PreviousLeague() const = 0;
  // Completed steps by name; empty before the first.
  virtual const std::map<std::string, std::int32_t>& Onboarding() const = 0;
  // Completed steps not yet sent to the backend.
  virtual bool OnboardingDirty() const = 0;
  virtual DateTime BannedFromChatUntil() const = 0;
  // Follows BannedFromChatUntil at the next tick.
  virtual bool IsPlayerBanned() const = 0;
  // Epoch seconds.
  virtual std::int64_t CreatedAtUnix() const = 0;

  std::int32_t TotalBattles() const { return Wins() + Losses(); }
  bool HasCompletedOnboardingStep(const std::string& stepName) const { return Onboarding().contains(stepName); }
  // A price with a hard amount is paid in hard currency alone, whatever its
  // soft amount; otherwise in soft, and nothing to pay is always affordable.
  bool CanPurchase(const PurchaseInfo& purchase) const {
    if (purchase.Hard > 0) return HardCurrency() >= purchase.Hard;
    return purchase.Soft <= 0 || SoftCurrency() >= purchase.Soft;
  }
};

// Fuel.
class IMetagameEnergyCache : public MetagameCache<IMetagameEnergyCache> {
 public:
  // At most MaxCharges; negative once spent past zero.
  virtual std::int32_t Charges() const = 0;
  virtual std::int32_t MaxCharges() const = 0;
  // Start of the running free-recharge period; the minimum instant when none runs.
  virtual DateTime FreeRechargeStartedAt() const = 0;
  // Until the next free charge is due; zero when it is.
  virtual TimeSpan FreeRechargeTimeRemaining(const DateTime& now) const = 0;
  // Enough fuel for one online match.
  virtual bool HasEnoughEnergyForPvP() const = 0;
};

// One owned aircraft.
struct MetagameAircraft {
  // The backend's id of this owned aircraft.
  std::string Id;
  // The catalogue id of its model.
  std::string AircraftId;
  // The aircraft chosen for battle.
  bool Selected = false;
  // Part name to the part's level.
  std::map<std::string, std::int32_t> Upgrades;
  std::int32_t Wins = 0;
  std::int32_t Losses = 0;

  // "part:level" pairs joined by "|", by part name; empty without upgrades.
  std::string UpgradesToString() const {
    std::string text;
    for (const auto& [part, level] : Upgrades) {
      if (!text.empty()) text += '|';
      text += part + ':' + std::to_string(level);
    }
    return text;
  }
};

class IMetagameAircraftsCache : public MetagameCache<IMetagameAircraftsCache> {
 public:
  // In the backend's order; normally exactly one is selected.
  virtual const std::vector<MetagameAircraft>& OwnedAircrafts() const = 0;

  // The first selected aircraft; none when none is.
  const MetagameAircraft* SelectedAircraft() const {
    for (const MetagameAircraft& aircraft : OwnedAircrafts())
      if (aircraft.Selected) return &aircraft;
    return nullptr;
  }
  bool IsOwned(const std::string& aircraftId) const {
    for (const MetagameAircraft& aircraft : OwnedAircrafts())
      if (aircraft.AircraftId == aircraftId) return true;
    return false;
  }
  bool IsSelected(const std::string& aircraftId) const {
    const MetagameAircraft* selected = SelectedAircraft();
    return selected && selected->AircraftId == aircraftId;
  }
};

class IMetagamePendingDeliveriesCache : public MetagameCache<IMetagamePendingDeliveriesCache> {
 public:
  // By the delivered item's id.
  virtual const std::map<std::string, MetagamePendingDelivery>& PendingDeliveries() const = 0;

  // Each with the delivery's item type: a delivery started, became ready
  // (once, by the tick; not for one that arrives claimable) and was claimed.
  Event<const std::string&> OnDeliveryStarted;
  Event<const std::string&> OnDeliveryReady;
  Event<const std::string&> OnDeliveryClaimed;

  bool HasPendingDelivery() const { return !PendingDeliveries().empty(); }
  // The first upgrade delivery naming the aircraft; an upgrade id that does
  // not parse names no aircraft.
  const MetagamePendingDelivery* GetAircraftPendingDelivery(const std::string& aircraftId) const {
    for (const auto& [id, delivery] : PendingDeliveries()) {
      if (delivery.ItemType != ItemType::AircraftUpgrade) continue;
      auto info = AircraftUpgradeInfo::FromId(delivery.ItemId);
      if (info && info->AircraftId == aircraftId) return &delivery;
    }
    return nullptr;
  }
  // The deliveries of exactly that type, in map order; valid until the next change.
  std::vector<const MetagamePendingDelivery*> GetPendingDeliveriesOfType(const std::string& itemType) const {
    std::vector<const MetagamePendingDelivery*> found;
    for (const auto& [id, delivery] : PendingDeliveries())
      if (delivery.ItemType == itemType) found.push_back(&delivery);
    return found;
  }
};

// One owned consumable and its amount; OnUpdated follows each change of the amount.
class MetagameConsumable {
 public:
  MetagameConsumable() = default;
  MetagameConsumable(std::string itemId, std::int32_t amount) : itemId_(std::move(itemId)), amount_(amount) {}

  const std::string& ItemId() const { return itemId_; }
  // Negative once spent past zero; -1 for the unlimited built-in ones.
  std::int32_t Amount() const { return amount_; }
  void IncrementAmount(std::int32_t increment) {
    amount_ += increment;
    OnUpdated.Raise();
  }

  Event<> OnUpdated;

 private:
  std::string itemId_;
  std::int32_t amount_ = 0;
};

// The consumables the player owns and the three loadouts: the ids taken into
// a match, at most MaxLoadoutAmount of each kind, in slot order.
class IMetagameConsumablesCache : public MetagameCache<IMetagameConsumablesCache> {
 public:
  static constexpr std::size_t MaxLoadoutAmount = 3;

  virtual const std::map<std::string, MetagameConsumable>& Inventory() const = 0;
  virtual const std::vector<std::string>& MissileLoadout() const = 0;
  virtual const std::vector<std::string>& CountermeasureLoadout() const = 0;
  virtual const std::vector<std::string>& EnhancementLoadout() const = 0;

  // The held entry. An id not held that contains "default" names a built-in,
  // unlimited consumable: a new entry of amount -1, not held (valid until the
  // next Get). Otherwise none.
  const MetagameConsumable* Get(const std::string& itemId) const {
    auto it = Inventory().find(itemId);
    if (it != Inventory().end()) return &it->second;
    if (itemId.find("default") == std::string::npos) return nullptr;
    unlimited_ = MetagameConsumable(itemId, -1);
    return &unlimited_;
  }
  // 0 for none, so a built-in one reads -1.
  std::int32_t GetAmount(const std::string& itemId) const {
    const MetagameConsumable* consumable = Get(itemId);
    return consumable ? consumable->Amount() : 0;
  }

  // The id in that slot; empty past the end.
  std::string GetLoadoutMissileByIndex(std::size_t index) const { return ByIndex(MissileLoadout(), index); }
  std::string GetLoadoutCountermeasureByIndex(std::size_t index) const {
    return ByIndex(CountermeasureLoadout(), index);
  }
  std::string GetLoadoutEnhancementByIndex(std::size_t index) const { return ByIndex(EnhancementLoadout(), index); }
  bool IsMissilesLoadoutFull() const { return MissileLoadout().size() == MaxLoadoutAmount; }
  bool IsCountermeasuresLoadoutFull() const { return CountermeasureLoadout().size() == MaxLoadoutAmount; }
  bool IsEnhancementsLoadoutFull() const { return EnhancementLoadout().size() == MaxLoadoutAmount; }
  // In any of the three loadouts.
  bool IsItemAlreadySelected(const std::string& itemId) const {
    for (const auto* loadout : {&MissileLoadout(), &CountermeasureLoadout(), &EnhancementLoadout()})
      for (const std::string& id : *loadout)
        if (id == itemId) return true;
    return false;
  }

 private:
  static std::string ByIndex(const std::vector<std::string>& loadout, std::size_t index) {
    return index < loadout.size() ? loadout[index] : std::string();
  }
  mutable MetagameConsumable unlimited_;
};

struct MetagameFreeItem {
  std::string Id;
  bool claimed = false;
};

class IMetagameStoreCache : public MetagameCache<IMetagameStoreCache> {
 public:
  // The store's free item, none when there is none.
  virtual const MetagameFreeItem* FreeItem() const = 0;
};

struct MetagameLootbox {
  std::string Id;
  const LootboxQuality* Quality = &LootboxQuality::Bronze;
};

class IMetagameLootboxCache : public MetagameCache<IMetagameLootboxCache> {
 public:
  // The held lootboxes, in order.
  virtual const std::vector<MetagameLootbox>& lootboxes() const = 0;

  const MetagameLootbox* GetById(const std::string& id) const {
    for (const auto& box : lootboxes())
      if (box.Id == id) return &box;
    return nullptr;
  }
};

struct MetagameQuest {
  std::string Id;
  bool IsComplete = false;
  bool IsClaimed = false;
};

class IMetagameQuestsCache : public MetagameCache<IMetagameQuestsCache> {
 public:
  virtual const std::vector<MetagameQuest>& quests() const = 0;
};

class IMetagameClanCache : public MetagameCache<IMetagameClanCache> {
 public:
  virtual bool HasClan() const = 0;
  // Empty without a clan.
  virtual const std::string& Tag() const = 0;
  virtual const std::string& ClanId() const = 0;
};

class IMetagameClanWarsCache : public MetagameCache<IMetagameClanWarsCache> {
 public:
  virtual ClanWarStatus Status() const = 0;
  // The minimum instant when unset.
  virtual DateTime NextEventDate() const = 0;
  virtual DateTime EndDate() const = 0;
  virtual const std::string& OpponentName() const = 0;
};

// Every cache of one session. The screens hold the collection and read the
// caches they need.
struct MetagameCacheCollection {
  std::shared_ptr<IMetagamePlayerCache> Player;
  std::shared_ptr<IMetagameEnergyCache> Energy;
  std::shared_ptr<IMetagameAircraftsCache> Aircrafts;
  std::shared_ptr<IMetagamePendingDeliveriesCache> PendingDeliveries;
  std::shared_ptr<IMetagameStoreCache> Store;
  std::shared_ptr<IMetagameLootboxCache> Lootbox;
  std::shared_ptr<IMetagameQuestsCache> Quests;
  std::shared_ptr<IMetagameClanCache> Clan;
  std::shared_ptr<IMetagameClanWarsCache> ClanWars;
  std::shared_ptr<IMetagameConsumablesCache> Consumables;
};

}  // namespace cv
