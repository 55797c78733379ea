#pragma once
// The configuration a match screen reads, for tests: the session's
// catalogues with the instant-respawn product, the lootbox inventory limit
// and the player's health tuning in their places.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/model/game_data.h"
#include "app/model/metagame_config_collection.h"

namespace cv {

class MatchScreenConfigs {
 public:
  MatchScreenConfigs();
  ~MatchScreenConfigs();

  // A hard price when `hard` is above 0, else a soft one.
  void SetInstantRespawnPrice(std::int64_t hard, std::int64_t soft, std::int64_t increasePerTier = 0);
  void SetLootboxInventoryLimit(std::int32_t limit);
  void SetTimeToRespawn(float seconds);
  void SetRanks(std::vector<Rank> ranks);
  // One tier per bonus, each with one division.
  void SetLeagueMatchBonuses(const std::vector<std::int64_t>& bonuses);
  void SetClanLeagueBonus(const std::string& league, float bonus);

  MetagameConfigCollection configs;

 private:
  struct Assets;
  std::unique_ptr<Assets> assets_;
};

}  // namespace cv
