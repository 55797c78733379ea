#pragma once
// The one place a reward the backend granted is booked into the caches:
// its currencies into the player cache, its consumables into the
// consumables cache, each cache notifying once. No checks of its own:
// amounts go in as they are, negative ones included.
#include <memory>
#include <vector>

#include "app/model/metagame_records.h"

namespace cv {

class MetagamePlayerCache;
class MetagameConsumablesCache;

class MetagameRewardApplier {
 public:
  MetagameRewardApplier(std::shared_ptr<MetagamePlayerCache> playerCache,
                        std::shared_ptr<MetagameConsumablesCache> consumablesCache);

  void ApplyReward(const Reward& reward);
  // Both currencies in one transaction, zero amounts included. Our rewards
  // always carry a currency; one of nothing at all (0 and 0) is the absent
  // currency and books nothing.
  void ApplyCurrency(const std::optional<RewardCurrency>& currency);
  // One transaction for the whole list, in list order; nothing for an empty one.
  void ApplyConsumables(const std::vector<RewardConsumable>& consumables);

 private:
  std::shared_ptr<MetagamePlayerCache> playerCache_;
  std::shared_ptr<MetagameConsumablesCache> consumablesCache_;
};

}  // namespace cv
