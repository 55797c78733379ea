#pragma once
// Computes one number per badge type from the player-model caches and the
// chat client, and pushes every changed value to the registered views.
// Initialised by the online session at every connection; main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/badges/badge_type.h"
#include "shell/core/singleton.h"
#include "app/model/chat_client.h"
#include "app/model/metagame_caches.h"
#include "app/model/metagame_config_collection.h"

namespace cv {

class BadgeSystem final : public AutoCreateManager<BadgeSystem>, public IChatObserver {
 public:

  // Obtains or creates the instance and (re)initialises it: views of an
  // earlier connection are forgotten and every cache is observed once.
  static void Initialize(const MetagameCacheCollection& cacheCollection, MetagameConfigCollection* configCollection,
                         std::shared_ptr<IChatClient> chatClient);
  // Both do nothing while no instance is stored.
  static void Register(IBadgeView* badge);
  static void Deregister(IBadgeView* badge);

  // The stored value, 0 when none is stored.
  std::int32_t GetBadgeNumber(BadgeType type) const;

  void UnreadCountChanged(ChatTopic topic, std::int32_t count) override;

 protected:
  void OnDestroy() override;

 private:
  void Setup(const MetagameCacheCollection& cacheCollection, MetagameConfigCollection* configCollection,
             std::shared_ptr<IChatClient> chatClient);
  void Unsubscribe();
  void RegisterBadge(IBadgeView* badge);
  void DeregisterBadge(IBadgeView* badge);

  void SetValue(BadgeType type, std::int32_t value);
  void EvaluateUpgrades();
  void EvaluateBetterAircraft();
  void EvaluateClanAvailability();
  void EvaluateLootboxes();
  void EvaluateFreeItem();
  void EvaluateClaimableQuests();
  void EvaluateNewQuests();
  void EvaluateChat();

  std::vector<IBadgeView*> registeredBadges_;
  MetagameCacheCollection caches_;
  MetagameConfigCollection* configs_ = nullptr;
  std::shared_ptr<IChatClient> chat_;
  std::map<BadgeType, std::int32_t> badgeValues_;

  // The caches' tokens of this system's subscriptions, for their removal.
  struct Subscriptions {
    EventToken player = 0, aircrafts = 0, pendingDeliveries = 0, store = 0, lootbox = 0, clan = 0, quests = 0;
  } tokens_;
};

}  // namespace cv
