#pragma once
// The thirteen player-state caches of the game run, created once before any
// connection and kept across reconnections, and their side of the account
// hooks: the account payloads of creation and login fill them in place, so
// observers stay subscribed. It is the app's MetagameCacheCollection (the
// screens read it through the interfaces) with the concrete caches the
// requestors change.
//
// What each payload fills (the others stay as they are):
//   creation: player, energy, aircraft, consumables, store, decals, lootboxes
//   login:    player, energy, aircraft, pending deliveries, consumables, store,
//             lootboxes, decals, paint jobs, clan
// Quests, leaderboards and the clan war are filled by their requestors only.
#include <cstdint>
#include <memory>

#include "shell/config/remote_config.h"
#include "app/data/flag_collection.h"
#include "app/model/metagame_caches.h"
#include "app/model/tick_system.h"
#include "authenticate.pb.h"
#include "create_account.pb.h"
#include "metagame/client/hooks.h"

namespace cv {

class MetagamePlayerCache;
class MetagameEnergyCache;
class MetagameAircraftsCache;
class MetagamePendingDeliveriesCache;
class MetagameConsumablesCache;
class MetagameLeaderboardsCache;
class MetagameStoreCache;
class MetagameLootboxCache;
class MetagameQuestsCache;
class MetagameDecalsCache;
class MetagamePaintJobsCache;
class MetagameClanCache;
class MetagameClanWarsCache;

class MetagameCaches final : public MetagameCacheCollection, public IHookTarget {
 public:
  // Tick runners register in the order player, energy, pending deliveries, decals.
  MetagameCaches(const RemoteConfigCollection& remoteConfigCollection, TickSystem* tickSystem,
                 FlagCollection& flagCollection);
  ~MetagameCaches() override;
  // The hook table points at this object; a copy of the collection's view
  // (MetagameCacheCollection) is what others keep.
  MetagameCaches(const MetagameCaches&) = delete;
  MetagameCaches& operator=(const MetagameCaches&) = delete;

  MetagamePlayerCache& PlayerCache() const { return *player_; }
  MetagameEnergyCache& EnergyCache() const { return *energy_; }
  MetagameAircraftsCache& AircraftsCache() const { return *aircrafts_; }
  MetagamePendingDeliveriesCache& PendingDeliveriesCache() const { return *pendingDeliveries_; }
  MetagameConsumablesCache& ConsumablesCache() const { return *consumables_; }
  MetagameLeaderboardsCache& LeaderboardsCache() const { return *leaderboards_; }
  MetagameStoreCache& StoreCache() const { return *store_; }
  MetagameLootboxCache& LootboxCache() const { return *lootbox_; }
  MetagameQuestsCache& QuestsCache() const { return *quests_; }
  MetagameDecalsCache& DecalsCache() const { return *decals_; }
  MetagamePaintJobsCache& PaintJobsCache() const { return *paintJobs_; }
  MetagameClanCache& ClanCache() const { return *clan_; }
  MetagameClanWarsCache& ClanWarsCache() const { return *clanWars_; }

  // The same caches shared, for the requestors that change them.
  const std::shared_ptr<MetagamePlayerCache>& SharedPlayer() const { return player_; }
  const std::shared_ptr<MetagameEnergyCache>& SharedEnergy() const { return energy_; }
  const std::shared_ptr<MetagameAircraftsCache>& SharedAircrafts() const { return aircrafts_; }
  const std::shared_ptr<MetagamePendingDeliveriesCache>& SharedPendingDeliveries() const { return pendingDeliveries_; }
  const std::shared_ptr<MetagameConsumablesCache>& SharedConsumables() const { return consumables_; }
  const std::shared_ptr<MetagameLeaderboardsCache>& SharedLeaderboards() const { return leaderboards_; }
  const std::shared_ptr<MetagameStoreCache>& SharedStore() const { return store_; }
  const std::shared_ptr<MetagameLootboxCache>& SharedLootbox() const { return lootbox_; }
  const std::shared_ptr<MetagameDecalsCache>& SharedDecals() const { return decals_; }
  const std::shared_ptr<MetagamePaintJobsCache>& SharedPaintJobs() const { return paintJobs_; }
  const std::shared_ptr<MetagameQuestsCache>& SharedQuests() const { return quests_; }
  const std::shared_ptr<MetagameClanCache>& SharedClan() const { return clan_; }
  const std::shared_ptr<MetagameClanWarsCache>& SharedClanWars() const { return clanWars_; }

  // Every cache's notification, in the order player, energy, aircraft,
  // consumables, pending deliveries, leaderboards, store, lootbox, quests,
  // decals, paint jobs, clan, clan wars.
  void NotifyAll();

  // The account hooks; the backend's time stamp is not used.
  void HookPlayerCreated(std::int64_t timestamp, const protos::CreateAccountResponse& response);
  void HookPlayerData(std::int64_t timestamp, const protos::AuthenticateResponse& response);
  const HookMethods& GetHookMethods() const override { return methods_; }

 private:
  std::shared_ptr<MetagamePlayerCache> player_;
  std::shared_ptr<MetagameEnergyCache> energy_;
  std::shared_ptr<MetagameAircraftsCache> aircrafts_;
  std::shared_ptr<MetagamePendingDeliveriesCache> pendingDeliveries_;
  std::shared_ptr<MetagameConsumablesCache> consumables_;
  std::shared_ptr<MetagameLeaderboardsCache> leaderboards_;
  std::shared_ptr<MetagameStoreCache> store_;
  std::shared_ptr<MetagameLootboxCache> lootbox_;
  std::shared_ptr<MetagameQuestsCache> quests_;
  std::shared_ptr<MetagameDecalsCache> decals_;
  std::shared_ptr<MetagamePaintJobsCache> paintJobs_;
  std::shared_ptr<MetagameClanCache> clan_;
  std::shared_ptr<MetagameClanWarsCache> clanWars_;
  HookMethods methods_;
};

}  // namespace cv
