#pragma once
// Every requestor of the online metagame, built once on the first
// connection over the one cache collection and kept, bound to that client,
// until the game restarts. Without a client (the offline tutorial) they work
// on the caches alone. The app reaches them through View().
#include <memory>
#include <vector>

#include "shell/core/file_persistency.h"
#include "app/model/chat_client.h"
#include "metagame/requestors/metagame_aircraft_requestor.h"
#include "metagame/requestors/metagame_clan_requestor.h"
#include "metagame/requestors/metagame_clan_wars_requestor.h"
#include "metagame/requestors/metagame_consumable_requestor.h"
#include "metagame/requestors/metagame_decal_requestor.h"
#include "metagame/requestors/metagame_delivery_requestor.h"
#include "metagame/requestors/metagame_energy_requestor.h"
#include "metagame/requestors/metagame_free_item_requestor.h"
#include "metagame/requestors/metagame_leaderboard_requestor.h"
#include "metagame/requestors/metagame_league_requestor.h"
#include "metagame/requestors/metagame_lootbox_requestor.h"
#include "metagame/requestors/metagame_matchmaking_requestor.h"
#include "metagame/requestors/metagame_paint_job_requestor.h"
#include "metagame/requestors/metagame_player_requestor.h"
#include "metagame/requestors/metagame_purchase_requestor.h"
#include "metagame/requestors/metagame_quests_requestor.h"
#include "metagame/requestors/metagame_reward_applier.h"

namespace cv {

class ConsumableCollection;
class MetagameCaches;
class RemoteConfigCollection;

class MetagameRequestors final : public IMetagameRequestor {
 public:
  // `credentials` is the credentials file's store, for the account switch;
  // `chatClient` joins and leaves the clan room.
  MetagameRequestors(std::shared_ptr<IMetagameClient> client, const MetagameCaches& caches,
                     const RemoteConfigCollection& config, const ConsumableCollection* consumables,
                     TickSystem* tickSystem, std::shared_ptr<IFilePersistency> credentials,
                     std::shared_ptr<IChatClient> chatClient);

  // Built in this order, each over the one reward applier where it books rewards.
  const std::shared_ptr<MetagameRewardApplier> RewardApplier;
  const std::shared_ptr<MetagamePlayerRequestor> Player;
  const std::shared_ptr<MetagameAircraftRequestor> Aircraft;
  const std::shared_ptr<MetagameMatchmakingRequestor> Matchmaking;
  const std::shared_ptr<MetagamePurchaseRequestor> Purchase;
  const std::shared_ptr<MetagameEnergyRequestor> Energy;
  const std::shared_ptr<MetagameDeliveryRequestor> Delivery;
  const std::shared_ptr<MetagameConsumableRequestor> Consumable;
  const std::shared_ptr<MetagameLeaderboardRequestor> Leaderboard;
  const std::shared_ptr<MetagameFreeItemRequestor> FreeItem;
  const std::shared_ptr<MetagameLootboxRequestor> Lootbox;
  const std::shared_ptr<MetagameQuestsRequestor> Quests;
  const std::shared_ptr<MetagameDecalRequestor> Decal;
  const std::shared_ptr<MetagameClanRequestor> Clan;
  const std::shared_ptr<MetagameClanWarsRequestor> ClanWars;
  const std::shared_ptr<MetagameLeagueRequestor> Leagues;
  const std::shared_ptr<MetagamePaintJobRequestor> PaintJob;

  // The fourteen requestors told of a pause, in the order they are told;
  // the league and clan-wars requestors are not among them.
  std::vector<IMetagameRequestor*> PauseListeners() const;
  void OnApplicationPause(bool pause) override;

  // The app's view, sharing ownership of `self` through every slot.
  static MetagameRequestorCollection View(const std::shared_ptr<MetagameRequestors>& self);
};

}  // namespace cv
