/*
 * Implements the metagame cache interfaces over plain structs of values, which the getters read
 * directly. Most changes go through Update, which edits the struct and then notifies the
 * observers; Consume brackets its edits in a transaction instead, and a few methods change state
 * silently. InMemoryCacheCollection creates the caches and hands the same objects on as
 * interfaces, so an edit made through a concrete type shows up for users of the interface. Results
 * returned by reference or pointer refer to the stored values, so a later change can alter or
 * invalidate them.
 */
#pragma once
// Caches that hold their values in memory: the player model of a session
// until the metagame supplies its own, and the fakes of tests.
//
//   auto player = std::make_shared<InMemoryPlayerCache>();
//   player->Update([](auto& v) { v.XP = 1200; v.Wins = 3; });   // one posted call per observer
#include <functional>
#include <memory>

#include "app/model/metagame_caches.h"

namespace cv {

// Joins one cache interface to its values struct. TInterface has to provide NotifyObservers, and
// derived classes inherit the constructors and add the getters.
template <typename TInterface, typename TValues>
class InMemoryCache : public TInterface {
 public:
  using Values = TValues;
  InMemoryCache() = default;
  // Sets the starting values without notifying anyone.
  explicit InMemoryCache(TValues values) : values_(std::move(values)) {}

  // A live view, not a snapshot: later updates show through the reference.
  const TValues& values() const { return values_; }
  // Applies `change`, then notifies as any change of a cache does.
  void Update(const std::function<void(TValues&)>& change) {
    // Runs before the notification so that observers read the new values. If the change throws,
    // edits already made stay and nobody is notified; an empty function throws
    // std::bad_function_call.
    change(values_);
    // The explicit this-> is required, because the name comes from a base class that depends on a
    // template parameter.
    this->NotifyObservers();
  }

 protected:
  // Derived classes that edit this directly, not through Update, must notify for themselves where
  // observers should hear of it.
  TValues values_;
};

struct PlayerValues {
  std::string PlayerId{}, Name{}, CountryCode{}, ClanId{};
  std::int64_t XP = 0, HardCurrency = 0, SoftCurrency = 0;
  // Tier starts at 1, which is also the least that RankData::GetTierUnlockedByRank returns.
  std::int32_t Wins = 0, Losses = 0, NameChanges = 0, Tier = 1, LeagueIndex = 0;
  // The cv:: is needed because the member has the same name as its type.
  cv::League League{};
  // Not owned: the rank it points to must outlive its use here. Null until set.
  const cv::Rank* Rank = nullptr;
  bool LeagueChanged = false;
  std::int32_t PreviousLeagueIndex = 0;
  cv::League PreviousLeague{};
  std::map<std::string, std::int32_t> Onboarding{};
  bool OnboardingDirty = false;
  DateTime BannedFromChatUntil{};
  bool IsPlayerBanned = false;
  std::int64_t CreatedAtUnix = 0;
};

// Keeps each player value independent: the mutators below change only the fields they name, and
// derived ones must be set through Update.
class InMemoryPlayerCache final : public InMemoryCache<IMetagamePlayerCache, PlayerValues> {
 public:
  using InMemoryCache::InMemoryCache;
  const std::string& PlayerId() const override { return values_.PlayerId; }
  const std::string& Name() const override { return values_.Name; }
  const std::string& CountryCode() const override { return values_.CountryCode; }
  const std::string& ClanId() const override { return values_.ClanId; }
  std::int64_t XP() const override { return values_.XP; }
  std::int64_t HardCurrency() const override { return values_.HardCurrency; }
  std::int64_t SoftCurrency() const override { return values_.SoftCurrency; }
  std::int32_t Wins() const override { return values_.Wins; }
  std::int32_t Losses() const override { return values_.Losses; }
  std::int32_t NameChanges() const override { return values_.NameChanges; }
  std::int32_t Tier() const override { return values_.Tier; }
  std::int32_t LeagueIndex() const override { return values_.LeagueIndex; }
  cv::League League() const override { return values_.League; }
  const cv::Rank* Rank() const override { return values_.Rank; }
  bool LeagueChanged() const override { return values_.LeagueChanged; }
  std::int32_t PreviousLeagueIndex() const override { return values_.PreviousLeagueIndex; }
  cv::League PreviousLeague() const override { return values_.PreviousLeague; }
  const std::map<std::string, std::int32_t>& Onboarding() const override { return values_.Onboarding; }
  bool OnboardingDirty() const override { return values_.OnboardingDirty; }
  DateTime BannedFromChatUntil() const override { return values_.BannedFromChatUntil; }
  bool IsPlayerBanned() const override { return values_.IsPlayerBanned; }
  std::int64_t CreatedAtUnix() const override { return values_.CreatedAtUnix; }
  // Rank and Tier do not follow the new XP; set them in an Update of their own when they should
  // change.
  void AddXP(std::int64_t delta) override { Update([delta](PlayerValues& v) { v.XP += delta; }); }
  // Records a step once, with the value 1. A repeat returns false and leaves both the stored value
  // and the dirty flag alone. Observers are not notified in either case, and the flag stays set
  // until an Update clears it.
  bool AddOnboardingStepCompleted(const std::string& stepName) override {
    if (!values_.Onboarding.emplace(stepName, 1).second) return false;
    values_.OnboardingDirty = true;
    return true;
  }
  // The unnamed string belongs to the interface and is ignored here. No lower bound applies: a
  // balance of 50 with a delta of -80 becomes -30.
  void AddHardCurrency(std::int64_t delta, const std::string& = "") override {
    Update([delta](PlayerValues& v) { v.HardCurrency += delta; });
  }
  void AddSoftCurrency(std::int64_t delta, const std::string& = "") override {
    Update([delta](PlayerValues& v) { v.SoftCurrency += delta; });
  }
  // Both counters have the same type, so the conditional yields the chosen counter itself and the
  // increment lands in the struct.
  void AddBattle(bool win) override { Update([win](PlayerValues& v) { ++(win ? v.Wins : v.Losses); }); }
};

// With the defaults the tank counts as full, since 0 charges reach a maximum of 0, yet a match
// cannot be paid for because it costs 1.
struct EnergyValues {
  std::int32_t Charges = 0, MaxCharges = 0;
  // When the next free charge arrives; ignored while the tank is full.
  DateTime NextFreeChargeAt;
  DateTime FreeRechargeStartedAt{};
  std::int32_t ChargesPerMatch = 1;
};

class InMemoryEnergyCache final : public InMemoryCache<IMetagameEnergyCache, EnergyValues> {
 public:
  using InMemoryCache::InMemoryCache;
  std::int32_t Charges() const override { return values_.Charges; }
  std::int32_t MaxCharges() const override { return values_.MaxCharges; }
  DateTime FreeRechargeStartedAt() const override { return values_.FreeRechargeStartedAt; }
  TimeSpan FreeRechargeTimeRemaining(const DateTime& now) const override;
  bool HasEnoughEnergyForPvP() const override { return values_.Charges >= values_.ChargesPerMatch; }
  // Subtracts without checking, so ask HasEnoughEnergyForPvP first: 0 charges at a cost of 1 would
  // become -1. The recharge times are left as they were.
  void ConsumePvPEnergy() override { Update([](EnergyValues& v) { v.Charges -= v.ChargesPerMatch; }); }
  void Refill() override {
    Update([](EnergyValues& v) {
      v.Charges = v.MaxCharges;
      // NextFreeChargeAt can keep its old value, because FreeRechargeTimeRemaining ignores it once
      // the charges reach the maximum.
      v.FreeRechargeStartedAt = DateTime();
    });
  }
};

struct AircraftsValues {
  std::vector<MetagameAircraft> Owned;
};

// Has no mutator of its own; the owned list changes through Update.
class InMemoryAircraftsCache final : public InMemoryCache<IMetagameAircraftsCache, AircraftsValues> {
 public:
  using InMemoryCache::InMemoryCache;
  const std::vector<MetagameAircraft>& OwnedAircrafts() const override { return values_.Owned; }
};

struct PendingDeliveriesValues {
  // Keyed by item id, so an item has at most one pending delivery.
  std::map<std::string, MetagamePendingDelivery> PendingDeliveries;
};

class InMemoryPendingDeliveriesCache final
    : public InMemoryCache<IMetagamePendingDeliveriesCache, PendingDeliveriesValues> {
 public:
  using InMemoryCache::InMemoryCache;
  const std::map<std::string, MetagamePendingDelivery>& PendingDeliveries() const override {
    return values_.PendingDeliveries;
  }
  MetagamePendingDelivery CreateDelivery(const std::string& itemId, const std::string& itemType,
                                         float secondsRemaining) override;
  void RemovePendingDelivery(const std::string& itemId) override;
};

struct StoreValues {
  // Empty when there is nothing to offer; FreeItem() then returns null.
  std::optional<MetagameFreeItem> FreeItem;
  DateTime FreeItemRefreshAt;
};

class InMemoryStoreCache final : public InMemoryCache<IMetagameStoreCache, StoreValues> {
 public:
  using InMemoryCache::InMemoryCache;
  const MetagameFreeItem* FreeItem() const override { return values_.FreeItem ? &*values_.FreeItem : nullptr; }
  DateTime FreeItemRefreshAt() const override { return values_.FreeItemRefreshAt; }
};

struct LootboxValues {
  std::vector<MetagameLootbox> lootboxes;
  std::size_t InventoryLimit = 8;
};

class InMemoryLootboxCache final : public InMemoryCache<IMetagameLootboxCache, LootboxValues> {
 public:
  using InMemoryCache::InMemoryCache;
  const std::vector<MetagameLootbox>& lootboxes() const override { return values_.lootboxes; }
  // A full inventory refuses the box without notifying. With the limit of 8, the eighth box is
  // accepted because 7 are held, and the ninth is refused.
  bool TryAddLootbox(MetagameLootbox lootbox) override {
    if (values_.lootboxes.size() >= values_.InventoryLimit) return false;
    // Capturing by reference is enough, as Update runs the lambda before it returns.
    Update([&lootbox](LootboxValues& v) { v.lootboxes.push_back(std::move(lootbox)); });
    return true;
  }
};

struct QuestsValues {
  std::vector<MetagameQuest> quests;
  DateTime RefreshesAt;
  std::int32_t QuestPoints = 0, QuestChestCycleCount = 0;
  bool CanOpenQuestChest = false;
};

// Stores the quest state as given: points, the cycle count and CanOpenQuestChest are not derived
// from one another, so an Update must set them consistently.
class InMemoryQuestsCache final : public InMemoryCache<IMetagameQuestsCache, QuestsValues> {
 public:
  using InMemoryCache::InMemoryCache;
  const std::vector<MetagameQuest>& quests() const override { return values_.quests; }
  DateTime RefreshesAt() const override { return values_.RefreshesAt; }
  std::int32_t QuestPoints() const override { return values_.QuestPoints; }
  std::int32_t QuestChestCycleCount() const override { return values_.QuestChestCycleCount; }
  bool CanOpenQuestChest() const override { return values_.CanOpenQuestChest; }
};

// ClanId and PlayerClan are set separately. HasClan looks only at ClanId, so PlayerClan() can
// still be null while HasClan is true; fill both to model a loaded clan.
struct ClanValues {
  std::string ClanId, Tag;
  std::optional<MetagameClan> PlayerClan;
  std::vector<MetagameClan> ClanSuggestions;
};

class InMemoryClanCache final : public InMemoryCache<IMetagameClanCache, ClanValues> {
 public:
  using InMemoryCache::InMemoryCache;
  bool HasClan() const override { return !values_.ClanId.empty(); }
  const std::string& Tag() const override { return values_.Tag; }
  const std::string& ClanId() const override { return values_.ClanId; }
  const MetagameClan* PlayerClan() const override { return values_.PlayerClan ? &*values_.PlayerClan : nullptr; }
  const std::vector<MetagameClan>& ClanSuggestions() const override { return values_.ClanSuggestions; }
};

using ClanWarsValues = ClanWarState;

class InMemoryClanWarsCache final : public InMemoryCache<IMetagameClanWarsCache, ClanWarsValues> {
 public:
  using InMemoryCache::InMemoryCache;
  const ClanWarState& War() const override { return values_; }
  // Only counts the call: the war state stays and observers are not notified.
  void Invalidate() override { ++invalidations; }
  void SetClaimed() override {
    // Only the status is reset; the other fields of the war keep their values.
    Update([](ClanWarsValues& v) { v.Status = ClanWarStatus::None; });
  }
  // Public so that the number of Invalidate calls can be read from outside.
  std::int32_t invalidations = 0;
};

struct ConsumablesValues {
  std::map<std::string, MetagameConsumable> Inventory;
  std::vector<std::string> MissileLoadout, CountermeasureLoadout, EnhancementLoadout;
};

class InMemoryConsumablesCache final : public InMemoryCache<IMetagameConsumablesCache, ConsumablesValues> {
 public:
  using InMemoryCache::InMemoryCache;
  const std::map<std::string, MetagameConsumable>& Inventory() const override { return values_.Inventory; }
  const std::vector<std::string>& MissileLoadout() const override { return values_.MissileLoadout; }
  const std::vector<std::string>& CountermeasureLoadout() const override { return values_.CountermeasureLoadout; }
  const std::vector<std::string>& EnhancementLoadout() const override { return values_.EnhancementLoadout; }
  // Takes positive counts and negates them, so a count of 3 calls IncrementAmount(-3).
  // StartTransaction and CommitAndNotify must stay paired, so a return added between them would
  // leave the transaction open.
  void Consume(const std::map<std::string, std::int32_t>& amounts) override {
    this->StartTransaction();
    for (const auto& [id, count] : amounts) {
      // find is used because operator[] would insert an entry for an id the player does not hold;
      // such ids are skipped.
      auto it = values_.Inventory.find(id);
      if (it != values_.Inventory.end()) it->second.IncrementAmount(-count);
    }
    this->NotifyObservers();
    this->CommitAndNotify();
  }
};

// A collection of fresh in-memory caches, each also reachable by its own type.
struct InMemoryCacheCollection {
  // Each new collection gets caches of its own, but copying a collection shares them, since only
  // the pointers are copied.
  std::shared_ptr<InMemoryPlayerCache> Player = std::make_shared<InMemoryPlayerCache>();
  std::shared_ptr<InMemoryEnergyCache> Energy = std::make_shared<InMemoryEnergyCache>();
  std::shared_ptr<InMemoryAircraftsCache> Aircrafts = std::make_shared<InMemoryAircraftsCache>();
  std::shared_ptr<InMemoryPendingDeliveriesCache> PendingDeliveries =
      std::make_shared<InMemoryPendingDeliveriesCache>();
  std::shared_ptr<InMemoryStoreCache> Store = std::make_shared<InMemoryStoreCache>();
  std::shared_ptr<InMemoryLootboxCache> Lootbox = std::make_shared<InMemoryLootboxCache>();
  std::shared_ptr<InMemoryQuestsCache> Quests = std::make_shared<InMemoryQuestsCache>();
  std::shared_ptr<InMemoryClanCache> Clan = std::make_shared<InMemoryClanCache>();
  std::shared_ptr<InMemoryClanWarsCache> ClanWars = std::make_shared<InMemoryClanWarsCache>();
  std::shared_ptr<InMemoryConsumablesCache> Consumables = std::make_shared<InMemoryConsumablesCache>();

  MetagameCacheCollection Collection() const {
    // Filled by position, so the order must match what MetagameCacheCollection expects. The result
    // shares ownership and keeps the caches alive after this struct is gone.
    return {Player, Energy, Aircrafts, PendingDeliveries, Store, Lootbox, Quests, Clan, ClanWars, Consumables};
  }
};

}  // namespace cv
