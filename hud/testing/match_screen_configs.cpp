/*
 * Fills the catalogues that a match screen reads with small, known values, so that a test can
 * change one setting without loading a whole configuration. The constructor points the collection
 * at its own product and lootbox assets and then runs some of the setters, which gives a fresh
 * object working defaults. A later setter call replaces what an earlier one loaded for the same
 * setting.
 */
#include "hud/testing/match_screen_configs.h"

#include "combat/data/jet_health_data.h"
#include "metagame/data/economy_data.h"
#include "metagame/data/item_data.h"

namespace cv {

// Lives on the heap at a fixed address, because the collection is given pointers to both members.
struct MatchScreenConfigs::Assets {
  PurchasableData purchasables;
  LootboxData lootboxes;
};

MatchScreenConfigs::MatchScreenConfigs() : assets_(std::make_unique<Assets>()) {
  configs.purchasableData.Set(&assets_->purchasables);
  configs.lootboxData.Set(&assets_->lootboxes);
  SetInstantRespawnPrice(0, 100);
  SetLootboxInventoryLimit(4);
  SetTimeToRespawn(5.0f);
}

// Defined here because the unique_ptr can only delete Assets where that type is complete.
MatchScreenConfigs::~MatchScreenConfigs() = default;

void MatchScreenConfigs::SetInstantRespawnPrice(std::int64_t hard, std::int64_t soft, std::int64_t increasePerTier) {
  PurchasableItems items;
  Product product;
  product.Price.Hard = hard;
  product.Price.Soft = soft;
  product.Price.IncreasePerTier = increasePerTier;
  items.DirectPurchases.Add("instant.respawn", product);
  assets_->purchasables.Load(items);
}

void MatchScreenConfigs::SetLootboxInventoryLimit(std::int32_t limit) {
  // Starts from the current record so that the other lootbox settings keep their values.
  LootboxConfig config = assets_->lootboxes.RemoteConfig();
  config.InventoryLimit = limit;
  assets_->lootboxes.Load(config);
}

void MatchScreenConfigs::SetTimeToRespawn(float seconds) {
  JetHealthConfig config = configs.playerHealthData.RemoteConfig();
  config.TimeToRespawn = seconds;
  configs.playerHealthData.Load(config);
}

void MatchScreenConfigs::SetRanks(std::vector<Rank> ranks) { configs.rankData.Load(std::move(ranks)); }

void MatchScreenConfigs::SetLeagueMatchBonuses(const std::vector<std::int64_t>& bonuses) {
  LeagueConfig config;
  for (std::size_t i = 0; i < bonuses.size(); ++i) {
    LeagueTierConfig tier;
    tier.Id = "tier" + std::to_string(i);
    tier.Divisions.resize(1);
    tier.SoftCurrencyMatchBonus = bonuses[i];
    config.Leagues.push_back(tier);
  }
  configs.leaguesData.Load(config);
}

void MatchScreenConfigs::SetClanLeagueBonus(const std::string& league, float bonus) {
  ClanWarsConfig config = configs.clanWarsData.RemoteConfig();
  config.Leagues.Add(league, ClanWarsLeagueConfig{league, 1, bonus});
  configs.clanWarsData.Load(config);
}

}  // namespace cv
