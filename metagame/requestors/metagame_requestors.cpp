/*
 * Builds the requestors over one shared client and the shared caches, then hands them out in two
 * ways: as a fixed list for pause events and as a view for the app. The five requestors that book
 * rewards receive the same reward applier, so a purchase, a free item, a lootbox, a quest and a
 * clan war all book through one object. Requestors do not get references to each other here; what
 * they have in common is the client, the caches they are given and that applier.
 */
#include "metagame/requestors/metagame_requestors.h"

#include "metagame/account/metagame_caches.h"
#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_clan_cache.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/cache/metagame_decals_cache.h"
#include "metagame/cache/metagame_energy_cache.h"
#include "metagame/cache/metagame_leaderboards_cache.h"
#include "metagame/cache/metagame_lootbox_cache.h"
#include "metagame/cache/metagame_paint_jobs_cache.h"
#include "metagame/cache/metagame_pending_deliveries_cache.h"
#include "metagame/cache/metagame_quests_cache.h"
#include "metagame/cache/metagame_clan_wars_cache.h"
#include "metagame/cache/metagame_player_cache.h"
#include "metagame/cache/metagame_store_cache.h"

namespace cv {

// Members are initialised in the order the header declares them, whatever the order written here,
// so RewardApplier has to stay the first declaration: Purchase, FreeItem, Lootbox, Quests and
// ClanWars copy its pointer. The client is copied into each requestor, while credentials and
// chatClient are moved because each has a single taker. Giving either to a second requestor means
// copying it at the earlier use. The tick system and the consumables are raw pointers, not owned
// here.
MetagameRequestors::MetagameRequestors(std::shared_ptr<IMetagameClient> client, const MetagameCaches& caches,
                                       const RemoteConfigCollection& config,
                                       const ConsumableCollection* consumables, TickSystem* tickSystem,
                                       std::shared_ptr<IFilePersistency> credentials,
                                       std::shared_ptr<IChatClient> chatClient)
    : RewardApplier(std::make_shared<MetagameRewardApplier>(caches.SharedPlayer(), caches.SharedConsumables())),
      Player(std::make_shared<MetagamePlayerRequestor>(client, tickSystem, caches.SharedPlayer(), caches.SharedClan(),
                                                       caches.SharedLeaderboards(), std::move(credentials))),
      Aircraft(std::make_shared<MetagameAircraftRequestor>(client, caches.SharedAircrafts())),
      Matchmaking(std::make_shared<MetagameMatchmakingRequestor>(client, caches.SharedConsumables())),
      Purchase(std::make_shared<MetagamePurchaseRequestor>(
          client,
          MetagamePurchaseCaches{caches.SharedPlayer(), caches.SharedAircrafts(), caches.SharedPendingDeliveries(),
                                 caches.SharedConsumables(), caches.SharedLootbox(), caches.SharedDecals(),
                                 caches.SharedPaintJobs()},
          RewardApplier, config, consumables)),
      Energy(std::make_shared<MetagameEnergyRequestor>(client, caches.SharedPlayer(), caches.SharedEnergy(), config)),
      Delivery(std::make_shared<MetagameDeliveryRequestor>(client, caches.SharedAircrafts(),
                                                           caches.SharedPendingDeliveries(), config)),
      Consumable(std::make_shared<MetagameConsumableRequestor>(client, caches.SharedConsumables())),
      Leaderboard(std::make_shared<MetagameLeaderboardRequestor>(client, caches.SharedLeaderboards(), tickSystem)),
      FreeItem(std::make_shared<MetagameFreeItemRequestor>(client, caches.SharedStore(), RewardApplier, tickSystem)),
      Lootbox(std::make_shared<MetagameLootboxRequestor>(client, caches.SharedLootbox(),
                                                         caches.SharedPendingDeliveries(), RewardApplier, config)),
      Quests(std::make_shared<MetagameQuestsRequestor>(client, caches.SharedQuests(), caches.SharedPlayer(),
                                                       RewardApplier, config, tickSystem)),
      Decal(std::make_shared<MetagameDecalRequestor>(client, caches.SharedDecals(), caches.SharedAircrafts())),
      Clan(std::make_shared<MetagameClanRequestor>(client, caches.SharedClan(), caches.SharedPlayer(), config,
                                                   std::move(chatClient))),
      ClanWars(std::make_shared<MetagameClanWarsRequestor>(client, tickSystem, caches.SharedClanWars(),
                                                           caches.SharedClan(), RewardApplier)),
      Leagues(std::make_shared<MetagameLeagueRequestor>(client, caches.SharedPlayer(), caches.SharedLeaderboards(),
                                                        caches.SharedLootbox(), config, tickSystem)),
      PaintJob(std::make_shared<MetagamePaintJobRequestor>(client, caches.SharedPaintJobs(), caches.SharedAircrafts())) {
}

// Builds a new list on each call from raw pointers that own nothing, so it must not be kept longer
// than the requestors live. The order is not the build order: PaintJob comes before Clan, which is
// told last.
std::vector<IMetagameRequestor*> MetagameRequestors::PauseListeners() const {
  return {Player.get(),      Aircraft.get(),    Matchmaking.get(), Purchase.get(), Energy.get(),
          Delivery.get(),    Consumable.get(),  Leaderboard.get(), FreeItem.get(), Lootbox.get(),
          Quests.get(),      Decal.get(),       PaintJob.get(),    Clan.get()};
}

// Passes the flag on in list order. A requestor added to the class hears nothing of a pause until
// it is also added to PauseListeners().
void MetagameRequestors::OnApplicationPause(bool pause) {
  for (IMetagameRequestor* requestor : PauseListeners()) requestor->OnApplicationPause(pause);
}

// Static and given the shared pointer because the view has to share ownership, which a plain
// `this` could not provide. The pointer must not be null, as the first slot already reads through
// it.
MetagameRequestorCollection MetagameRequestors::View(const std::shared_ptr<MetagameRequestors>& self) {
  MetagameRequestorCollection view;
  view.Matchmaking = self->Matchmaking;
  view.Player = self->Player;
  view.Purchase = self->Purchase;
  view.Lootbox = self->Lootbox;
  view.PaintJob = self->PaintJob;
  view.Energy = self->Energy;
  view.Leaderboard = self->Leaderboard;
  view.Consumable = self->Consumable;
  view.FreeItem = self->FreeItem;
  view.Aircraft = self->Aircraft;
  view.Quests = self->Quests;
  view.Leagues = self->Leagues;
  view.Clan = self->Clan;
  view.ClanWars = self->ClanWars;
  view.Decal = self->Decal;
  view.Delivery = self->Delivery;
  // Holds the collection itself, so a copy of the view also keeps alive what has no slot of its
  // own, such as the reward applier.
  view.All = self;
  return view;
}

}  // namespace cv
