#pragma once
// The metagame's own remotely configurable catalogues, one asset each, set
// into their named places of the client's configuration collection (the
// app shell's and the match's are already in theirs).
#include "shell/config/remote_config.h"
#include "metagame/data/economy_data.h"
#include "metagame/data/item_data.h"
#include "metagame/data/jet_store_order_data.h"
#include "metagame/data/league_data.h"

namespace cv {

struct MetagameCatalogues {
  PurchasableData purchasableData;
  SkipDeliveryCostData skipDeliveryCostsData;
  LeaderboardData leaderboardData;
  LootboxData lootboxData;
  QuestTemplateData questData;
  QuestChestData questChestData;
  JetStoreOrderData jetStoreOrderData;

  // Before the collection's first RemoteConfigurables: later sets are not seen.
  void Register(RemoteConfigCollection& collection) {
    collection.purchasableData.Set(&purchasableData);
    collection.skipDeliveryCostsData.Set(&skipDeliveryCostsData);
    collection.leaderboardData.Set(&leaderboardData);
    collection.lootboxData.Set(&lootboxData);
    collection.questData.Set(&questData);
    collection.questChestData.Set(&questChestData);
    collection.jetStoreOrderData.Set(&jetStoreOrderData);
  }
};

}  // namespace cv
