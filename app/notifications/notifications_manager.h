#pragma once
// What the device shows while the game is in the background: deliveries
// ready, the lootbox reminder, clan-war starts and ends, full fuel, and the
// retention messages. The values are read when the module asks, so they are
// those of the moment the player leaves the game.
#include <memory>
#include <vector>

#include "app/model/lootbox_collection.h"
#include "app/model/metagame_caches.h"
#include "app/model/metagame_config_collection.h"
#include "app/notifications/notifications.h"

namespace cv {

class NotificationsManager {
 public:
  NotificationsManager(MetagameCacheCollection cacheCollection, MetagameConfigCollection* configCollection,
                       const LootboxCollection* lootboxCollection);
  ~NotificationsManager();
  NotificationsManager(const NotificationsManager&) = delete;
  NotificationsManager& operator=(const NotificationsManager&) = delete;

  // Asks for permission, clears the module's metagame providers and
  // registers this manager's two, so the first trip to the background finds them.
  void Initialize();
  void ScheduleNotifications();
  void ScheduleRetentionNotifications();
  void ScheduleMetagameNotifications();

  std::vector<GameNotification> GetRetentionNotifications() const;
  std::vector<GameNotification> GetMetagameNotifications() const;

 private:
  void AddDeliveries(std::vector<GameNotification>& out, const DateTime& now) const;
  void AddLootboxReminder(std::vector<GameNotification>& out, const DateTime& now) const;
  void AddClanWar(std::vector<GameNotification>& out) const;
  void AddFullFuel(std::vector<GameNotification>& out, const DateTime& now) const;

  MetagameCacheCollection cacheCollection_;
  MetagameConfigCollection* configCollection_;
  const LootboxCollection* lootboxCollection_;
  // The module may outlive this manager: its providers then return nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cv
