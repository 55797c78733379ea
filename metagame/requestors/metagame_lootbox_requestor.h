#pragma once
// The player's lootboxes: listing them, starting one box's unlock timer
// (one box at a time) and claiming its rewards once it is ready. The
// timers themselves are the pending deliveries cache's.
//
//   inventory --(unlock)--> unlocking --(ReadyAt passed)--> ready --(claim)--> gone
#include <functional>
#include <memory>
#include <string>

#include "app/model/metagame_records.h"
#include "metagame/requestors/metagame_requestor.h"
#include "rewards.pb.h"

namespace cv {

class MetagameLootboxCache;
class MetagamePendingDeliveriesCache;
class MetagameRewardApplier;
class RemoteConfigCollection;
struct MetagameLootbox;

class MetagameLootboxRequestor final : public IMetagameLootboxRequestor, public MetagameRequestor {
 public:
  static constexpr const char* AlreadyUnlocking = "CV-500";

  MetagameLootboxRequestor(std::shared_ptr<IMetagameClient> client, std::shared_ptr<MetagameLootboxCache> lootboxes,
                           std::shared_ptr<MetagamePendingDeliveriesCache> pendingDeliveries,
                           std::shared_ptr<MetagameRewardApplier> rewardApplier, const RemoteConfigCollection& config);

  void GetLootboxes(RequestorSuccess success, RequestorFailure failure);
  // Refused with "CV-500" while any lootbox delivery exists, ready or not.
  // The delivery starts now with the locally known duration and takes the
  // backend's ready time on the answer; a refusal leaves it in place.
  void UnlockLootbox(const std::string& lootboxId, RequestorSuccess success, RequestorFailure failure) override;
  // Not checked for readiness: the popup offers the claim only then.
  void ClaimLootboxReward(const std::string& lootboxId, std::function<void(protos::Rewards)> success,
                          RequestorFailure failure);
  // Creates and stores the box's delivery, lasting its quality's duration.
  MetagamePendingDelivery CreateDelivery(const MetagameLootbox& lootbox);

 private:
  std::shared_ptr<MetagameLootboxCache> lootboxes_;
  std::shared_ptr<MetagamePendingDeliveriesCache> pendingDeliveries_;
  std::shared_ptr<MetagameRewardApplier> rewardApplier_;
  const RemoteConfigCollection& config_;
};

}  // namespace cv
