/*
 * Keeps the lootbox and pending deliveries caches in step with the backend while boxes are listed,
 * unlocked and claimed. Unlocking stores a delivery with a locally computed duration before the
 * request goes out, then replaces its ready time with the backend's. Claiming works the other way
 * round: the caches change only after the answer, which names the rewards to apply. Deliveries are
 * keyed by the lootbox id, which links the two caches.
 */
#include "metagame/requestors/metagame_lootbox_requestor.h"

#include <stdexcept>

#include "app/log/logger.h"
#include "app/services/analytics.h"
#include "base.pb.h"
#include "claim_lootbox_rewards.pb.h"
#include "get_lootboxes.pb.h"
#include "metagame/cache/metagame_lootbox_cache.h"
#include "metagame/cache/metagame_pending_deliveries_cache.h"
#include "metagame/client/backend_routes.h"
#include "metagame/data/item_data.h"
#include "metagame/requestors/metagame_reward_applier.h"
#include "start_lootbox_delivery.pb.h"

namespace cv {

MetagameLootboxRequestor::MetagameLootboxRequestor(std::shared_ptr<IMetagameClient> client,
                                                   std::shared_ptr<MetagameLootboxCache> lootboxes,
                                                   std::shared_ptr<MetagamePendingDeliveriesCache> pendingDeliveries,
                                                   std::shared_ptr<MetagameRewardApplier> rewardApplier,
                                                   const RemoteConfigCollection& config)
    : MetagameRequestor(std::move(client)),
      lootboxes_(std::move(lootboxes)),
      pendingDeliveries_(std::move(pendingDeliveries)),
      rewardApplier_(std::move(rewardApplier)),
      config_(config) {}

// The cache is touched only by an answer, so a failed request leaves the known boxes as they were.
void MetagameLootboxRequestor::GetLootboxes(RequestorSuccess success, RequestorFailure failure) {
  Send<protos::GetLootboxesResponse>(
      BackendRoutes::LootboxGetLootboxes, protos::Response(),
      [this, success](protos::GetLootboxesResponse response) {
        lootboxes_->UpdateCache(response.lootboxes());
        Succeed(success);
      },
      std::move(failure));
}

MetagamePendingDelivery MetagameLootboxRequestor::CreateDelivery(const MetagameLootbox& lootbox) {
  const LootboxData* qualities = config_.lootboxData.Get();
  // When the config is absent or does not know the quality, the duration falls to 0 seconds. For
  // an unlock this is only an estimate until the backend's time arrives.
  const LootboxQualityConfig* quality = qualities ? qualities->GetQualityConfig(*lootbox.Quality) : nullptr;
  const float seconds = quality ? static_cast<float>(quality->DeliveryDurationSeconds) : 0.0f;
  return pendingDeliveries_->CreateDelivery(lootbox.Id, ItemType::Lootbox, seconds);
}

void MetagameLootboxRequestor::UnlockLootbox(const std::string& lootboxId, RequestorSuccess success,
                                             RequestorFailure failure) {
  // Checked before the box is looked up, so a running delivery decides the outcome even for an
  // unknown id. A finished but unclaimed box blocks too, because its delivery is removed only by
  // the claim.
  if (!pendingDeliveries_->GetPendingDeliveriesOfType(ItemType::Lootbox).empty())
    return Fail(failure, AlreadyUnlocking);
  const MetagameLootbox* lootbox = lootboxes_->GetById(lootboxId);
  if (!lootbox) {
    // Nothing to time: the screens only offer boxes the player holds.
    Logger::Error("[MetagameLootboxRequestor] No lootbox {0} to unlock", lootboxId);
    return;
  }
  // Copied now so that the answer's callback need not hold a pointer into the cache, whose
  // contents may have changed by then.
  const std::string qualityId = lootbox->Quality->Id();
  // Stored before the send, so the timer runs during the request and a second unlock is refused at
  // once.
  CreateDelivery(*lootbox);
  protos::StartLootboxDeliveryArgs args;
  args.set_lootboxid(lootboxId);
  Send<protos::StartLootboxDeliveryResponse>(
      BackendRoutes::LootboxStartLootboxDelivery, args,
      [this, lootboxId, qualityId, success](protos::StartLootboxDeliveryResponse response) {
        const auto& deliveries = pendingDeliveries_->PendingDeliveries();
        auto it = deliveries.find(lootboxId);
        // Reported before SetReadyAt, so analytics gets the time left on the local estimate, or
        // zero if the delivery has gone in the meantime.
        AnalyticsService::Events().StartedLootboxDelivery(qualityId,
                                                 it != deliveries.end() ? it->second.TimeRemaining() : TimeSpan::Zero());
        try {
          pendingDeliveries_->SetReadyAt(lootboxId, DateTime::FromUnixTimeSeconds(response.readyat()));
        } catch (const std::out_of_range&) {
          // A time past the calendar: the local estimate stands.
          Logger::Error("[MetagameLootboxRequestor] Lootbox {0} ready at {1} is outside the calendar", lootboxId,
                        response.readyat());
        }
        // Comes after the ready time is settled, so observers that read the delivery see the final
        // value; it also runs when the local estimate was kept.
        lootboxes_->NotifyObservers();
        Succeed(success);
      },
      std::move(failure));
}

void MetagameLootboxRequestor::ClaimLootboxReward(const std::string& lootboxId, RewardsSuccess success,
                                                  RequestorFailure failure) {
  // The lookup only supplies the quality for analytics; an id the cache does not hold is still
  // sent to the backend.
  const MetagameLootbox* lootbox = lootboxes_->GetById(lootboxId);
  const std::string qualityId = lootbox ? lootbox->Quality->Id() : std::string();
  protos::ClaimLootboxRewardsArgs args;
  args.set_lootboxid(lootboxId);
  Send<protos::ClaimLootboxRewardsResponse>(
      BackendRoutes::LootboxClaimLootboxRewards, args,
      [this, lootboxId, qualityId, success](protos::ClaimLootboxRewardsResponse response) {
        const protos::Rewards& rewards = response.rewards();
        AnalyticsService::Events().ClaimLootboxRewards(qualityId, rewards.hard(), rewards.soft(),
                                              {rewards.consumables().begin(), rewards.consumables().end()});
        // Rewards are applied and both the delivery and the box removed before the success
        // callback, so a screen refreshing there finds the finished state. Removing the delivery
        // also frees the way for the next unlock.
        rewardApplier_->ApplyReward(Reward::BuildReward(rewards));
        pendingDeliveries_->RemovePendingDelivery(lootboxId);
        lootboxes_->RemoveLootbox(lootboxId);
        Succeed(success, rewards);
      },
      std::move(failure));
}

}  // namespace cv
