/*
 * Creates the caches as concrete objects, publishes the same objects through the base collection's
 * members, and spreads the account payloads over them. The pointers are set once in the
 * constructor; afterwards the hooks change the caches in place, so holders of either view see the
 * same data. The two hook methods are reached by name through the hook table, while NotifyAll is
 * called directly.
 */
#include "metagame/account/metagame_caches.h"

#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_clan_wars_cache.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/cache/metagame_decals_cache.h"
#include "metagame/cache/metagame_energy_cache.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/cache/metagame_lootbox_cache.h"
#include "metagame/cache/metagame_paint_jobs_cache.h"
#include "metagame/cache/metagame_pending_deliveries_cache.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/cache/metagame_quests_cache.h"
#include "metagame/cache/metagame_store_cache.h"

namespace cv {

MetagameCaches::MetagameCaches(const RemoteConfigCollection& remoteConfigCollection, TickSystem* tickSystem,
                               FlagCollection& flagCollection) {
  // The order of these statements counts: the caches given the tick system register with it during
  // construction, so moving a line can change the order in which they tick. The tick system may be
  // null, in which case nothing is registered.
  player_ = std::make_shared<MetagamePlayerCache>(remoteConfigCollection, tickSystem);
  energy_ = std::make_shared<MetagameEnergyCache>(remoteConfigCollection, tickSystem);
  aircrafts_ = std::make_shared<MetagameAircraftsCache>();
  pendingDeliveries_ = std::make_shared<MetagamePendingDeliveriesCache>(tickSystem);
  consumables_ = std::make_shared<MetagameConsumablesCache>();
  leaderboards_ = std::make_shared<MetagameLeaderboardsCache>(remoteConfigCollection, flagCollection);
  store_ = std::make_shared<MetagameStoreCache>();
  lootbox_ = std::make_shared<MetagameLootboxCache>(remoteConfigCollection);
  quests_ = std::make_shared<MetagameQuestsCache>(remoteConfigCollection);
  decals_ = std::make_shared<MetagameDecalsCache>(remoteConfigCollection, tickSystem);
  paintJobs_ = std::make_shared<MetagamePaintJobsCache>();
  clan_ = std::make_shared<MetagameClanCache>();
  clanWars_ = std::make_shared<MetagameClanWarsCache>(remoteConfigCollection);

  // The base members share ownership with the private pointers. A new cache needs a line in both
  // blocks, or readers of the collection will not find it.
  Player = player_;
  Energy = energy_;
  Aircrafts = aircrafts_;
  PendingDeliveries = pendingDeliveries_;
  Consumables = consumables_;
  Leaderboards = leaderboards_;
  Store = store_;
  Lootbox = lootbox_;
  Quests = quests_;
  Decals = decals_;
  PaintJobs = paintJobs_;
  Clan = clan_;
  ClanWars = clanWars_;

  // These strings are the names hooks ask for; renaming a method without its string leaves the
  // lookup unchanged, but changing the string breaks it.
  methods_.Add("HookPlayerCreated", this, &MetagameCaches::HookPlayerCreated);
  methods_.Add("HookPlayerData", this, &MetagameCaches::HookPlayerData);
}

MetagameCaches::~MetagameCaches() = default;

// Notifies each cache whether or not its content changed. Observers are not run within the call:
// they are notified when the posted work is processed.
void MetagameCaches::NotifyAll() {
  player_->NotifyObservers();
  energy_->NotifyObservers();
  aircrafts_->NotifyObservers();
  consumables_->NotifyObservers();
  pendingDeliveries_->NotifyObservers();
  leaderboards_->NotifyObservers();
  store_->NotifyObservers();
  lootbox_->NotifyObservers();
  quests_->NotifyObservers();
  decals_->NotifyObservers();
  paintJobs_->NotifyObservers();
  clan_->NotifyObservers();
  clanWars_->NotifyObservers();
}

// The new account's pending deliveries are not taken; paint jobs, clan,
// quests, leaderboards and clan war stay as they are.
void MetagameCaches::HookPlayerCreated(std::int64_t, const protos::CreateAccountResponse& response) {
  // The player cache gets the whole response because its values, such as id and currencies, are
  // top-level fields; the others get their own part.
  player_->UpdateCache(response);
  // Protobuf returns a default instance for an unset message field, so a payload without energy
  // still updates this cache, with default values.
  energy_->UpdateCache(response.playerenergy());
  aircrafts_->UpdateCache(response.aircrafts());
  consumables_->UpdateCache(response.consumables());
  store_->UpdateCache(response.freeitem());
  decals_->UpdateCache(response.decals());
  lootbox_->UpdateCache(response.lootboxes());
}

// The clan war is not taken: its requestor fills it.
void MetagameCaches::HookPlayerData(std::int64_t, const protos::AuthenticateResponse& response) {
  player_->UpdateCache(response);
  energy_->UpdateCache(response.playerenergy());
  aircrafts_->UpdateCache(response.aircrafts());
  pendingDeliveries_->UpdateCache(response.pendingdeliveries());
  consumables_->UpdateCache(response.consumables());
  store_->UpdateCache(response.freeitem());
  lootbox_->UpdateCache(response.lootboxes());
  decals_->UpdateCache(response.decals());
  paintJobs_->UpdateCache(response.paintjobs());
  // Here absence has a meaning of its own: null tells the cache that the player has no clan and
  // clears the previous one. The pointer refers into the response and is valid only as long as
  // that is.
  clan_->UpdateCache(response.has_clan() ? &response.clan() : nullptr);
}

}  // namespace cv
