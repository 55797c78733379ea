/*
 * Turns the contents of the player caches and the chat client into stored badge numbers. Setup
 * subscribes to each source present; a notification runs the Evaluate methods that depend on it,
 * and these hand their results to SetValue, which drops unchanged numbers, stores the rest and
 * tells the views of that type. A view gets the stored number when it registers and later numbers
 * through SetValue. An evaluation whose required source is absent returns and leaves the stored
 * number alone.
 */
#include "app/badges/badge_system.h"

#include <algorithm>

#include "shell/log/logger.h"
#include "shell/settings/env_player_prefs.h"
#include "app/time/app_date_time.h"
#include "app/time/date_time_extensions.h"

namespace cv {

namespace {
// Names this system's subscriptions in the caches' observer lists.
constexpr char kObserverKey = 0;
}  // namespace

void BadgeSystem::Initialize(const MetagameCacheCollection& cacheCollection,
                             MetagameConfigCollection* configCollection, std::shared_ptr<IChatClient> chatClient) {
  if (BadgeSystem* system = Instance()) system->Setup(cacheCollection, configCollection, std::move(chatClient));
}

void BadgeSystem::Register(IBadgeView* badge) {
  // Instance() can create the system, so IsValid is asked first: a view starting or closing
  // without a system does not bring one into being.
  if (IsValid()) Instance()->RegisterBadge(badge);
}

void BadgeSystem::Deregister(IBadgeView* badge) {
  if (IsValid()) Instance()->DeregisterBadge(badge);
}

std::int32_t BadgeSystem::GetBadgeNumber(BadgeType type) const {
  auto it = badgeValues_.find(type);
  return it == badgeValues_.end() ? 0 : it->second;
}

void BadgeSystem::Setup(const MetagameCacheCollection& cacheCollection, MetagameConfigCollection* configCollection,
                        std::shared_ptr<IChatClient> chatClient) {
  // The old subscriptions go first, while the caches that hold them are still known.
  Unsubscribe();
  // All sources are in place before the first subscription, because a cache may call back while
  // subscribing and a callback reads more than its own cache: the player's also needs the
  // aircraft, the clan and the configs.
  caches_ = cacheCollection;
  configs_ = configCollection;
  chat_ = std::move(chatClient);
  // Earlier views are dropped without a call. They keep the number they last showed and must
  // register again to be followed.
  registeredBadges_.clear();
  badgeValues_.clear();

  const EventKey key{this, &kObserverKey};
  if (caches_.Player)
    tokens_.player = caches_.Player->AddCacheObserverCallback(key, [this](const IMetagamePlayerCache&) {
      EvaluateUpgrades();
      EvaluateBetterAircraft();
      EvaluateClanAvailability();
    });
  if (caches_.Aircrafts)
    tokens_.aircrafts = caches_.Aircrafts->AddCacheObserverCallback(key, [this](const IMetagameAircraftsCache&) {
      EvaluateUpgrades();
      EvaluateBetterAircraft();
    });
  // A delivery can replace the upgrade count or hold back the lootbox count, so both are
  // recomputed.
  if (caches_.PendingDeliveries)
    tokens_.pendingDeliveries =
        caches_.PendingDeliveries->AddCacheObserverCallback(key, [this](const IMetagamePendingDeliveriesCache&) {
          EvaluateUpgrades();
          EvaluateLootboxes();
        });
  if (caches_.Store)
    tokens_.store = caches_.Store->AddCacheObserverCallback(key, [this](const IMetagameStoreCache&) { EvaluateFreeItem(); });
  if (caches_.Lootbox)
    tokens_.lootbox =
        caches_.Lootbox->AddCacheObserverCallback(key, [this](const IMetagameLootboxCache&) { EvaluateLootboxes(); });
  if (caches_.Clan)
    tokens_.clan =
        caches_.Clan->AddCacheObserverCallback(key, [this](const IMetagameClanCache&) { EvaluateClanAvailability(); });
  if (caches_.Quests)
    tokens_.quests = caches_.Quests->AddCacheObserverCallback(key, [this](const IMetagameQuestsCache&) {
      EvaluateClaimableQuests();
      EvaluateNewQuests();
    });

  if (chat_) {
    // Removing first keeps a client that already lists this system from listing it twice.
    chat_->RemoveObserver(this);
    chat_->AddObserver(this);
  }
  // Fills the chat numbers now instead of waiting for an unread count to change.
  EvaluateChat();
}

void BadgeSystem::Unsubscribe() {
  if (caches_.Player) caches_.Player->RemoveObserverCallback(tokens_.player);
  if (caches_.Aircrafts) caches_.Aircrafts->RemoveObserverCallback(tokens_.aircrafts);
  if (caches_.PendingDeliveries) caches_.PendingDeliveries->RemoveObserverCallback(tokens_.pendingDeliveries);
  if (caches_.Store) caches_.Store->RemoveObserverCallback(tokens_.store);
  if (caches_.Lootbox) caches_.Lootbox->RemoveObserverCallback(tokens_.lootbox);
  if (caches_.Clan) caches_.Clan->RemoveObserverCallback(tokens_.clan);
  if (caches_.Quests) caches_.Quests->RemoveObserverCallback(tokens_.quests);
  tokens_ = {};
  if (chat_) chat_->RemoveObserver(this);
}

void BadgeSystem::OnDestroy() {
  // The cache callbacks capture this as a raw pointer, so they must be gone before the instance
  // is.
  Unsubscribe();
  AutoCreateManager<BadgeSystem>::OnDestroy();
}

void BadgeSystem::RegisterBadge(IBadgeView* badge) {
  if (!badge) return;
  if (badge->Type() == BadgeType::None) {
    Logger::Error("Untyped Badge [{0}]", badge->BadgeName());
    badge->SetBadgeNumber(0);
    return;
  }
  // Badges appear only on views made after the first battle.
  const bool afterFirstBattle = caches_.Player && caches_.Player->HasCompletedOnboardingStep("FirstBattleStep");
  // Decided once, at registration: a view turned away here is not kept and stays at 0 until it
  // registers again, even if the battle is fought meanwhile. A missing player cache counts as
  // before the battle.
  if (!afterFirstBattle) {
    badge->SetBadgeNumber(0);
    return;
  }
  // A view registering twice is listed once, so each change reaches it once; it still gets the
  // current number again below.
  if (std::find(registeredBadges_.begin(), registeredBadges_.end(), badge) == registeredBadges_.end())
    registeredBadges_.push_back(badge);
  badge->SetBadgeNumber(GetBadgeNumber(badge->Type()));
}

// Views are held as raw pointers, so a view must come through here before it is destroyed. The 0
// is sent even to a view that was not listed.
void BadgeSystem::DeregisterBadge(IBadgeView* badge) {
  if (!badge || badge->Type() == BadgeType::None) return;
  badge->SetBadgeNumber(0);
  std::erase(registeredBadges_, badge);
}

void BadgeSystem::SetValue(BadgeType type, std::int32_t value) {
  auto it = badgeValues_.find(type);
  // A type with no entry counts as changed, so its first value is stored and sent even when it is
  // 0.
  if (it != badgeValues_.end() && it->second == value) return;
  // Stored before the views are told, so a view that asks GetBadgeNumber while being updated sees
  // the new number.
  badgeValues_[type] = value;
  // A view may deregister itself from SetBadgeNumber; walk a copy.
  const std::vector<IBadgeView*> views = registeredBadges_;
  for (IBadgeView* view : views)
    if (view->Type() == type) view->SetBadgeNumber(value);
}

void BadgeSystem::EvaluateUpgrades() {
  if (!caches_.Aircrafts || !caches_.Player) return;
  const MetagameAircraft* selected = caches_.Aircrafts->SelectedAircraft();
  if (!selected) {
    SetValue(BadgeType::UpgradeAvailable, 0);
    return;
  }
  // A delivery for the selected aircraft decides alone: attention when it can be claimed,
  // otherwise no badge, whatever upgrades are affordable.
  if (caches_.PendingDeliveries) {
    if (const MetagamePendingDelivery* delivery =
            caches_.PendingDeliveries->GetAircraftPendingDelivery(selected->AircraftId)) {
      SetValue(BadgeType::UpgradeAvailable, delivery->IsClaimable ? BadgeAttention : 0);
      return;
    }
  }
  const Aircraft* aircraft = configs_ ? configs_->aircraftData.GetAircraftById(selected->AircraftId) : nullptr;
  std::int32_t affordable = 0;
  if (aircraft) {
    // The current level is the index of the next level's price. With prices 100 and 200, level 0
    // reads 100, level 1 reads 200, and level 2 equals the size and is skipped.
    for (const auto& [part, level] : selected->Upgrades) {
      auto levels = aircraft->Upgrades.find(part);
      if (levels == aircraft->Upgrades.end() || level < 0 ||
          static_cast<std::size_t>(level) >= levels->second.size())
        continue;  // at its last level
      // Each part is checked against the whole balance, so two parts at 100 both count for a
      // player holding 150.
      if (caches_.Player->CanPurchase(levels->second[static_cast<std::size_t>(level)].PurchaseInfo)) ++affordable;
    }
  }
  SetValue(BadgeType::UpgradeAvailable, affordable);
}

void BadgeSystem::EvaluateBetterAircraft() {
  if (!caches_.Player || !caches_.Aircrafts || !configs_) return;
  const IMetagamePlayerCache& player = *caches_.Player;
  const std::int32_t playerTier = player.Tier();
  const Rank* rank = configs_->rankData.GetByXp(player.XP());
  // Without a rank the unlocked tier is 1, so a player at tier 1 or above finds no candidate
  // below.
  const std::int32_t unlockedTier = rank ? configs_->rankData.GetTierUnlockedByRank(*rank) : 1;
  std::int32_t value = 0;
  for (const Aircraft& aircraft : configs_->aircraftData.Aircrafts()) {
    // Candidates lie above the player's tier and up to the unlocked one: at tier 1 with tier 2
    // unlocked, tier 2 qualifies and tier 3 does not.
    if (aircraft.Tier > playerTier && aircraft.Tier <= unlockedTier && !caches_.Aircrafts->IsOwned(aircraft.Id) &&
        player.CanPurchase(aircraft.PurchaseInfo)) {
      value = BadgeAttention;
      break;
    }
  }
  SetValue(BadgeType::BetterAircraftAvailable, value);
}

void BadgeSystem::EvaluateClanAvailability() {
  if (!caches_.Player || !configs_) return;
  std::int32_t value = 0;
  // A missing clan cache counts as having no clan. With a minimum rank index of 1, index 0 gives 0
  // and index 1 gives 1.
  if (!(caches_.Clan && caches_.Clan->HasClan())) {
    const std::int32_t rankIndex = configs_->rankData.GetIndexByXP(caches_.Player->XP());
    value = rankIndex >= configs_->clanData.JoinClanConfig().MinRankIndex ? 1 : 0;
  }
  SetValue(BadgeType::ClanAvailable, value);
}

void BadgeSystem::EvaluateLootboxes() {
  if (!caches_.Lootbox) return;
  const auto& held = caches_.Lootbox->lootboxes();
  std::int32_t value = static_cast<std::int32_t>(held.size());
  if (caches_.PendingDeliveries) {
    const auto& pending = caches_.PendingDeliveries->PendingDeliveries();
    for (const MetagameLootbox& box : held) {
      // An unlocking box has its delivery stored under the box's own Id, so deliveries under other
      // keys do not hide the count.
      if (pending.contains(box.Id)) {
        value = 0;  // one box is unlocking
        break;
      }
    }
  }
  SetValue(BadgeType::LootboxAvailable, value);
}

void BadgeSystem::EvaluateFreeItem() {
  if (!caches_.Store) return;
  const MetagameFreeItem* item = caches_.Store->FreeItem();
  SetValue(BadgeType::StoreFreeItem, item && !item->claimed ? 1 : 0);
}

void BadgeSystem::EvaluateClaimableQuests() {
  if (!caches_.Quests) return;
  const auto& quests = caches_.Quests->quests();
  const auto claimable =
      std::count_if(quests.begin(), quests.end(), [](const MetagameQuest& q) { return q.IsComplete() && !q.IsClaimed; });
  SetValue(BadgeType::QuestsClaimable, static_cast<std::int32_t>(claimable));
}

void BadgeSystem::EvaluateNewQuests() {
  const std::int64_t lastSeen = EnvPlayerPrefs::QuestLastDateSeen();
  DateTime lastSeenDay;
  try {
    lastSeenDay = DateTimeExtensions::FromEpoch(lastSeen).Date();
  } catch (const std::out_of_range&) {
    Logger::Error("[BadgeSystem] Stored questsLastDate {0} is outside the calendar", lastSeen);
  }
  // Whole days are compared, not elapsed time: last seen at 23:59 and now 00:01 is a new day. A
  // last-seen day equal to or after today gives 0.
  const DateTime today = AppDateTime::UtcNow().Date();
  SetValue(BadgeType::NewQuests, today.Ticks() > lastSeenDay.Ticks() ? BadgeAttention : 0);
}

void BadgeSystem::EvaluateChat() {
  if (!chat_) return;
  SetValue(BadgeType::TotalUnseenChatMessages, chat_->GetUnreadMessagesCount());
  SetValue(BadgeType::GlobalUnseenChatMessages, chat_->GetUnreadMessagesCountByTopic(ChatTopic::Global));
  SetValue(BadgeType::RegionalUnseenChatMessages, chat_->GetUnreadMessagesCountByTopic(ChatTopic::Regional));
  const bool hasClan = caches_.Clan && caches_.Clan->HasClan();
  // The clan number is held at 0 without a clan, while the total above is taken from the client as
  // it stands.
  SetValue(BadgeType::ClanUnseenChatMessages, hasClan ? chat_->GetUnreadMessagesCountByTopic(ChatTopic::Clan) : 0);
}

// The arguments are not needed: the total depends on every topic, so all four numbers are read
// again and SetValue drops the unchanged ones.
void BadgeSystem::UnreadCountChanged(ChatTopic, std::int32_t) { EvaluateChat(); }

}  // namespace cv
