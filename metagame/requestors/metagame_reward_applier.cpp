/*
 * Books a reward in two independent steps, currency first and consumables second, each in a
 * transaction of its own cache. Either part may be missing without holding back the other.
 */
#include "metagame/requestors/metagame_reward_applier.h"

#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/cache/metagame_player_cache.h"

namespace cv {

MetagameRewardApplier::MetagameRewardApplier(std::shared_ptr<MetagamePlayerCache> playerCache,
                                             std::shared_ptr<MetagameConsumablesCache> consumablesCache)
    : playerCache_(std::move(playerCache)), consumablesCache_(std::move(consumablesCache)) {}

void MetagameRewardApplier::ApplyReward(const Reward& reward) {
  ApplyCurrency(reward.Currency);
  ApplyConsumables(reward.Consumables);
}

void MetagameRewardApplier::ApplyCurrency(const std::optional<RewardCurrency>& currency) {
  if (!currency) return;
  // Both additions stay between start and commit, so player observers get one notification for the
  // pair.
  playerCache_->StartTransaction();
  playerCache_->AddHardCurrency(currency->Hard, "");
  playerCache_->AddSoftCurrency(currency->Soft, "");
  playerCache_->CommitAndNotify();
}

void MetagameRewardApplier::ApplyConsumables(const std::vector<RewardConsumable>& consumables) {
  if (consumables.empty()) return;
  consumablesCache_->StartTransaction();
  // Entries with the same item id are not merged beforehand: 1 and then 2 of one item add up to 3
  // in the cache.
  for (const RewardConsumable& consumable : consumables)
    consumablesCache_->Add(MetagameConsumable(consumable.ItemId, consumable.Amount));
  consumablesCache_->CommitAndNotify();
}

}  // namespace cv
