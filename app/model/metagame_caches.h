#pragma once
// The player-model caches as the app shell reads them. Each cache is
// observable (MetagameCache) and read-only here, but for the little screens
// write themselves (the quests screen's last visit); the metagame fills the
// real ones from the backend, the in-memory ones (in_memory_caches.h) from code.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/game_data.h"
#include "app/model/metagame_cache.h"
#include "app/model/metagame_records.h"
#include "shell/text/clan_badge_collection.h"
#include "shell/text/text_utils.h"
#include "platform/core/event.h"
#include "platform/text/date_time.h"
#include "platform/text/time_span.h"

namespace cv {

// The first entry of `list` that `match` accepts, or none.
template <typename List, typename Match>
auto FindFirst(const List& list, Match match) -> decltype(&*std::begin(list)) {
  for (const auto& entry : list)
    if (match(entry)) return &entry;
  return nullptr;
}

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

  // A match's result, applied locally; each notifies (or joins the open
  // transaction). Balances are not clamped: a negative delta pays.
  virtual void AddXP(std::int64_t delta) = 0;
  virtual void AddHardCurrency(std::int64_t delta, const std::string& reason = "") = 0;
  virtual void AddSoftCurrency(std::int64_t delta, const std::string& reason = "") = 0;
  virtual void AddBattle(bool win) = 0;
  // Records a finished onboarding step (value 1) and marks the record for
  // sending; false when it was recorded already. Does not notify.
  virtual bool AddOnboardingStepCompleted(const std::string& stepName) = 0;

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
  // One online match's charges; notifies.
  virtual void ConsumePvPEnergy() = 0;
  // Full, the free recharge stopped; notifies.
  virtual void Refill() = 0;
};

// Part name to level, in the order the parts were added (the backend's
// order); a name is held once. Reads like a map.
class PartLevels {
 public:
  using value_type = std::pair<std::string, std::int32_t>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  PartLevels() = default;
  PartLevels(std::initializer_list<value_type> levels) { insert(levels.begin(), levels.end()); }

  iterator begin() { return levels_.begin(); }
  iterator end() { return levels_.end(); }
  const_iterator begin() const { return levels_.begin(); }
  const_iterator end() const { return levels_.end(); }
  std::size_t size() const { return levels_.size(); }
  bool empty() const { return levels_.empty(); }
  bool operator==(const PartLevels&) const = default;

  iterator find(std::string_view part) {
    return std::find_if(levels_.begin(), levels_.end(), [&](const value_type& v) { return v.first == part; });
  }
  const_iterator find(std::string_view part) const {
    return std::find_if(levels_.begin(), levels_.end(), [&](const value_type& v) { return v.first == part; });
  }
  bool contains(std::string_view part) const { return find(part) != end(); }
  std::int32_t at(std::string_view part) const {
    auto it = find(part);
    if (it == end()) throw std::out_of_range("no part " + std::string(part));
    return it->second;
  }
  // A new part goes last, at level 0.
  std::int32_t& operator[](std::string_view part) {
    auto it = find(part);
    if (it != end()) return it->second;
    return levels_.emplace_back(std::string(part), 0).second;
  }
  // As a map's insert: a part already held keeps its level.
  template <typename It>
  void insert(It first, It last) {
    for (; first != last; ++first)
      if (!contains(first->first)) levels_.emplace_back(std::string(first->first), first->second);
  }

 private:
  std::vector<value_type> levels_;
};

// One owned aircraft.
struct MetagameAircraft {
  // The backend's id of this owned aircraft.
  std::string Id{};
  // The catalogue id of its model.
  std::string AircraftId{};
  // The aircraft chosen for battle.
  bool Selected = false;
  // Part name to the part's level.
  PartLevels Upgrades{};
  std::int32_t Wins = 0;
  std::int32_t Losses = 0;

  // "part:level" pairs joined by "|", in the map's order; empty without upgrades.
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
  // A delivery started now by the trusted clock, ready `secondsRemaining`
  // later: stored unless the id is held, raising OnDeliveryStarted; notifies.
  virtual MetagamePendingDelivery CreateDelivery(const std::string& itemId, const std::string& itemType,
                                                 float secondsRemaining) = 0;
  // For a held id: raises OnDeliveryClaimed, removes it, notifies.
  virtual void RemovePendingDelivery(const std::string& itemId) = 0;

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
  // Lowers each held entry by its count (ids not held are skipped), in one
  // transaction.
  virtual void Consume(const std::map<std::string, std::int32_t>& amounts) = 0;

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

// The store's daily free item, as the backend sent it.
struct MetagameFreeItem {
  // "hard", "soft" or a consumable id.
  std::string Type;
  bool claimed = false;
  std::int32_t Amount = 0;
  // Epoch seconds of the last renewal.
  std::int64_t RefreshedAt = 0;
};

class IMetagameStoreCache : public MetagameCache<IMetagameStoreCache> {
 public:
  // The store's free item, none when there is none.
  virtual const MetagameFreeItem* FreeItem() const = 0;
  // When the free item renews: midnight UTC after the day of its last renewal.
  virtual DateTime FreeItemRefreshAt() const = 0;

  // Raised when the free item is claimed, before it is marked claimed.
  Event<> OnFreeItemClaimed;
};

// An owned, unopened lootbox.
struct MetagameLootbox {
  std::string Id;
  const LootboxQuality* Quality = &LootboxQuality::Bronze;
};

class IMetagameLootboxCache : public MetagameCache<IMetagameLootboxCache> {
 public:
  // The held lootboxes, in order.
  virtual const std::vector<MetagameLootbox>& lootboxes() const = 0;
  // Adds and notifies; false, adding nothing, when the inventory is full.
  virtual bool TryAddLootbox(MetagameLootbox lootbox) = 0;

  const MetagameLootbox* GetById(const std::string& id) const {
    return FindFirst(lootboxes(), [&](const auto& box) { return box.Id == id; });
  }
  bool PlayerHasTutorialLootbox() const {
    return FindFirst(lootboxes(), [](const auto& box) { return *box.Quality == LootboxQuality::Tutorial; });
  }

  // Raised after a lootbox left the list (claimed or opened) and the
  // observers were notified.
  Event<> OnLootboxClaimed;
};

struct MetagameQuest {
  std::string Id;
  std::string TemplateId{};
  std::int32_t Score = 0;
  std::int32_t TargetScore = 0;
  // Selects the quest points the quest earns.
  std::string Difficulty{};
  bool IsClaimed = false;
  DateTime ExpiresAt{};
  Reward Rewards{};
  // Template parameters by name (a count, an aircraft).
  std::map<std::string, std::string> Parameters{};

  bool IsComplete() const { return Score >= TargetScore; }
  // The key's text with every "__name__" replaced by that parameter's value.
  std::string GetLocalizedName(std::string_view localizationKey) const;
};

class IMetagameQuestsCache : public MetagameCache<IMetagameQuestsCache> {
 public:
  static constexpr const char* TutorialQuestTemplateId = "PlayPracticeMatches";

  // Unclaimed expired quests first, then the active ones.
  virtual const std::vector<MetagameQuest>& quests() const = 0;
  // When the quest set must be fetched again.
  virtual DateTime RefreshesAt() const = 0;
  // Collected towards the next chest.
  virtual std::int32_t QuestPoints() const = 0;
  // Chests opened so far: the position in the chest cycle.
  virtual std::int32_t QuestChestCycleCount() const = 0;
  virtual bool CanOpenQuestChest() const = 0;

  const MetagameQuest* GetById(const std::string& id) const {
    return FindFirst(quests(), [&](const auto& quest) { return quest.Id == id; });
  }
  bool PlayerHasTutorialQuest() const {
    return FindFirst(quests(), [](const auto& quest) { return quest.TemplateId == TutorialQuestTemplateId; });
  }
  // The quests screen was seen now: stored (trusted clock, epoch seconds)
  // under "questsLastDate"; notifies.
  void SetLastTimeSeenQuests();

  // Raised when a quest is marked claimed, before its points are added.
  Event<> OnQuestClaimed;
};

struct MetagameClanMember {
  std::string PlayerId;
  std::string Name;
  std::string FlagId;
  std::int64_t XP = 0;
  // A rung of the clan rules' role ladder.
  std::int32_t RoleIndex = 0;
  DateTime JoinedAt;
};

struct MetagameClanMemberApplication {
  std::string PlayerId;
  std::string Name;
  std::string FlagId;
  std::int64_t XP = 0;
};

// A clan: the player's own, another player's, a search result. The empty
// clan (no texts, no numbers, no lists) stands for none.
struct MetagameClan {
  static constexpr const char* BronzeLeague = "bronze";

  std::string Id;
  std::string Name;
  std::string Description;
  // "[ABC]", or empty for an empty tag.
  std::string Tag;
  std::string Language;
  bool AutoJoin = false;
  bool AllowApplication = false;
  bool IsOwnerPlayer = false;
  DateTime CreatedAt;
  std::int32_t MembershipCount = 0;
  std::int64_t MembersScore = 0;
  ClanBadgeInfo Badge;
  std::vector<MetagameClanMember> Members;
  std::vector<MetagameClanMemberApplication> MembersApplications;
  // The clan's honor.
  std::int32_t Score = 0;
  std::string League;
  DateTime EligibleUntil;

  // Rich text for labels: the tag in its colour, a blank, the name; the
  // players' texts shown as typed.
  std::string NameAndTag() const {
    return "<color=#FFF6A7>" + TextUtils::Literal(Tag) + "</color> " + TextUtils::Literal(Name);
  }
  std::int64_t ClanScore() const { return MembersScore; }
  const MetagameClanMember* GetMemberByPlayerId(const std::string& playerId) const {
    return FindFirst(Members, [&](const auto& member) { return member.PlayerId == playerId; });
  }
  const MetagameClanMemberApplication* GetApplicationByPlayerId(const std::string& playerId) const {
    return FindFirst(MembersApplications, [&](const auto& application) { return application.PlayerId == playerId; });
  }
};

class IMetagameClanCache : public MetagameCache<IMetagameClanCache> {
 public:
  virtual bool HasClan() const = 0;
  // Empty without a clan.
  virtual const std::string& Tag() const = 0;
  virtual const std::string& ClanId() const = 0;
  // None before the first clan update; the empty clan without a clan.
  virtual const MetagameClan* PlayerClan() const = 0;
  // The last suggested clans, never the player's own.
  virtual const std::vector<MetagameClan>& ClanSuggestions() const = 0;
};

struct ClanWarPlayerInfo {
  std::string Id;
  std::string ClanId;
  std::string Name;
  std::int64_t Score = 0;
};

struct MetagameClanWarsHistoryEntry {
  DateTime StartDate;
  DateTime EndDate;
  ClanWarStatus Result = ClanWarStatus::None;
  std::string OpponentId;
  std::string OpponentName;
  std::string OpponentTag;
  std::int32_t OpponentHonor = 0;
  std::int32_t OpponentMembers = 0;
  ClanBadgeInfo OpponentBadge;
  std::int64_t OpponentScore = 0;
  std::int64_t Score = 0;
};

// The player's clan's current war and the past ones.
struct ClanWarState {
  ClanWarStatus Status = ClanWarStatus::None;
  // The minimum instant when unset.
  DateTime NextEventDate;
  DateTime EndDate;
  std::int64_t Score = 0;
  std::int64_t OpponentScore = 0;
  std::string OpponentId;
  std::string OpponentName;
  std::string OpponentTag;
  std::int32_t OpponentHonor = 0;
  std::int32_t OpponentMembers = 0;
  ClanBadgeInfo OpponentBadge;
  // Of the reward lootboxes; none until a war names one.
  const LootboxQuality* RewardLevel = nullptr;
  std::int32_t RewardCount = 0;
  // The clan's honor when the war started.
  std::int32_t StartingHonor = 0;
  std::vector<ClanWarPlayerInfo> Contributions;
  std::vector<MetagameClanWarsHistoryEntry> HistoryEntries;
};

class IMetagameClanWarsCache : public MetagameCache<IMetagameClanWarsCache> {
 public:
  virtual const ClanWarState& War() const = 0;
  // The next read refreshes the state.
  virtual void Invalidate() = 0;
  // The war's rewards were claimed: status None, observers told.
  virtual void SetClaimed() = 0;

  ClanWarStatus Status() const { return War().Status; }
  DateTime NextEventDate() const { return War().NextEventDate; }
  DateTime EndDate() const { return War().EndDate; }
  const std::string& OpponentName() const { return War().OpponentName; }
  // Until the next event and until the war's end (trusted clock); zero once passed.
  TimeSpan NextEventTimeLeft() const;
  TimeSpan TimeLeft() const;
};

// A decal the player owns: timed, placed on one aircraft or none.
struct MetagameDecal {
  std::string Id;
  // Empty when on no aircraft.
  std::string AircraftId;
  bool Selected = false;
  // The last change of placement or selection; orders the owned list.
  DateTime UpdatedAt;
  DateTime ExpiresAt;

  // The trusted clock has reached the expiry.
  bool IsExpired() const;
  void Expire();
  void Unselect() {
    Selected = false;
    AircraftId.clear();
  }
  // Unexpired and placed on that aircraft, selected or not.
  bool IsApplied(const std::string& aircraftId) const { return !IsExpired() && AircraftId == aircraftId; }
};

class IMetagameDecalsCache : public MetagameCache<IMetagameDecalsCache> {
 public:
  // Ids unique, by UpdatedAt ascending.
  virtual const std::vector<MetagameDecal>& OwnedDecals() const = 0;
  // Fewer decals than the configured maximum are selected on that aircraft.
  virtual bool IsSelectDecalsAllowed(const std::string& aircraftId) const = 0;

  const MetagameDecal* GetDecalById(const std::string& id) const {
    return FindFirst(OwnedDecals(), [&](const auto& decal) { return decal.Id == id; });
  }
  // Ids, in list order, of the selected unexpired decals on that aircraft.
  std::vector<std::string> GetSelectedAndActiveDecals(const std::string& aircraftId) const {
    std::vector<std::string> ids;
    for (const auto& decal : OwnedDecals())
      if (decal.Selected && decal.IsApplied(aircraftId)) ids.push_back(decal.Id);
    return ids;
  }
};

// A paint job owned for one aircraft: the same paint job bought for two
// aircraft is two entries.
struct MetagamePaintJob {
  static constexpr const char* PatternType = "Pattern";
  static constexpr const char* SkinType = "Skin";

  std::string Id;
  bool Selected = false;
  std::string AircraftId;
  // PatternType or SkinType.
  std::string Type;

  bool IsApplied(const std::string& aircraftId) const { return Selected && AircraftId == aircraftId; }
};

class IMetagamePaintJobsCache : public MetagameCache<IMetagamePaintJobsCache> {
 public:
  virtual const std::vector<MetagamePaintJob>& OwnedPaintJobs() const = 0;

  // The first with that id, on any aircraft.
  const MetagamePaintJob* GetPaintJobById(const std::string& id) const {
    return FindFirst(OwnedPaintJobs(), [&](const auto& paintJob) { return paintJob.Id == id; });
  }
  const MetagamePaintJob* GetPaintJobByIdAndAircraftId(const std::string& id, const std::string& aircraftId) const {
    return FindFirst(OwnedPaintJobs(),
                     [&](const auto& paintJob) { return paintJob.Id == id && paintJob.AircraftId == aircraftId; });
  }
  const MetagamePaintJob* GetSelectedPaintJobForAircraft(const std::string& aircraftId) const {
    return FindFirst(OwnedPaintJobs(),
                     [&](const auto& paintJob) { return paintJob.Selected && paintJob.AircraftId == aircraftId; });
  }
};

// The leaderboard model is the metagame's (metagame/cache/player_leaderboard.h),
// which builds it from the backend's page.
class PlayerLeaderboard;

class IMetagameLeaderboardsCache : public MetagameCache<IMetagameLeaderboardsCache> {
 public:
  // The last board of that kind, none when never fetched.
  virtual const PlayerLeaderboard* GetLeaderboard(LeaderboardType type) const = 0;
  // Older than the configured cache time; a kind never fetched is not stale.
  virtual bool IsCacheInvalidated(LeaderboardType type) const = 0;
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
  std::shared_ptr<IMetagameLeaderboardsCache> Leaderboards{};
  std::shared_ptr<IMetagameDecalsCache> Decals{};
  std::shared_ptr<IMetagamePaintJobsCache> PaintJobs{};
};

}  // namespace cv
