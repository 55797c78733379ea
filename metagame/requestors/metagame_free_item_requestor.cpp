/*
 * Fetches the free item into the store cache and books it when the player claims it. The tick
 * calls Get with empty callbacks once the cache reports the item invalidated and nextFetchAt_ has
 * passed, while lockGet_ holds the requestor to one fetch at a time. Claim needs an unclaimed item
 * in the cache, so a fetch has to succeed first; it changes the caches before the request leaves.
 */
#include "metagame/requestors/metagame_free_item_requestor.h"

#include "app/services/analytics.h"
#include "app/time/app_date_time.h"
#include "base.pb.h"
#include "free_item.pb.h"
#include "metagame/cache/metagame_store_cache.h"
#include "metagame/client/backend_routes.h"
#include "metagame/requestors/metagame_reward_applier.h"
#include "metagame/requestors/network_utils.h"

namespace cv {

MetagameFreeItemRequestor::MetagameFreeItemRequestor(std::shared_ptr<IMetagameClient> client,
                                                     std::shared_ptr<MetagameStoreCache> store,
                                                     std::shared_ptr<MetagameRewardApplier> rewardApplier,
                                                     TickSystem* tickSystem)
    : MetagameTickRequestor(std::move(client), tickSystem),
      store_(std::move(store)),
      rewardApplier_(std::move(rewardApplier)) {}

void MetagameFreeItemRequestor::Get(RequestorSuccess success, RequestorFailure failure) {
  if (lockGet_) return;
  lockGet_ = true;
  Send<protos::FreeItem>(
      BackendRoutes::FreeItemGet, protos::Response(),
      [this, success](protos::FreeItem item) {
        lockGet_ = false;
        failedFetches_ = 0;
        store_->UpdateCache(item);
        Succeed(success);
      },
      std::move(failure),
      [this] {
        lockGet_ = false;
        ++failedFetches_;
        // The count is raised first, so the first failure in a row passes 1 here; a successful
        // fetch sets it back to 0.
        const float pause = NetworkUtils::CalculateRetryBackoff(failedFetches_, RetryDelaySeconds, RetryMaxDelaySeconds);
        nextFetchAt_ = AppDateTime::UtcNow().AddSeconds(pause);
      });
}

void MetagameFreeItemRequestor::OnTick() {
  // nextFetchAt_ starts at the minimum date, so the first fetch is not delayed. A direct Get skips
  // this pause.
  if (!store_->IsFreeItemInvalidated() || AppDateTime::UtcNow() < nextFetchAt_) return;
  Get({}, {});
}

void MetagameFreeItemRequestor::Claim(RequestorSuccess success, RequestorFailure failure) {
  const MetagameFreeItem* item = store_->FreeItem();
  if (!item || item->claimed) return Fail(failure, InvalidFreeItem);
  // Copied out of the cache entry, because the analytics call runs only once the answer arrives.
  const std::string type = item->Type;
  const std::int32_t amount = item->Amount;
  // An amount of 5 becomes {5, 0} for "hard" and {0, 5} for "soft"; another type is taken as a
  // consumable's id.
  Reward reward;
  if (type == "hard")
    reward.Currency = RewardCurrency{amount, 0};
  else if (type == "soft")
    reward.Currency = RewardCurrency{0, amount};
  else
    reward.Consumables.push_back({type, amount});
  rewardApplier_->ApplyReward(reward);
  store_->ClaimFreeItem();
  Send<protos::Response>(
      BackendRoutes::FreeItemClaim, protos::Response(),
      [type, amount, success](protos::Response) {
        AnalyticsService::Events().FreeItemClaimed(type, amount);
        Succeed(success);
      },
      std::move(failure));
}

}  // namespace cv
