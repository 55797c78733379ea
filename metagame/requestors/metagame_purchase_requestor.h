#pragma once
// Buys what the two in-game currencies pay for: store products, lootboxes,
// aircraft and their upgrades, skipping an upgrade's delivery, opening a
// lootbox at once, paint jobs, decals and name changes.
//
//   charged on the answer:   DirectPurchase, PurchaseLootbox, PurchaseLootboxInstantOpen
//   charged before sending:  the others, which undo their charge when refused
//                            (a refused decal is also taken away again)
//
// Every operation that spends first refuses with "CV-CURR-000", sending
// nothing, when the balance is short: the player never spends money not held.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <string>

#include "metagame/requestors/metagame_requestor.h"
#include "platform/text/time_span.h"
#include "rewards.pb.h"

namespace cv {

class ConsumableCollection;
class MetagameAircraftsCache;
class MetagameConsumablesCache;
class MetagameDecalsCache;
class MetagameLootboxCache;
class MetagamePaintJobsCache;
class MetagamePendingDeliveriesCache;
class MetagamePlayerCache;
class MetagameRewardApplier;
class RemoteConfigCollection;
struct MetagameLootbox;

struct MetagamePurchaseCaches {
  std::shared_ptr<MetagamePlayerCache> Player;
  std::shared_ptr<MetagameAircraftsCache> Aircrafts;
  std::shared_ptr<MetagamePendingDeliveriesCache> PendingDeliveries;
  std::shared_ptr<MetagameConsumablesCache> Consumables;
  std::shared_ptr<MetagameLootboxCache> Lootboxes;
  std::shared_ptr<MetagameDecalsCache> Decals;
  std::shared_ptr<MetagamePaintJobsCache> PaintJobs;
};

class MetagamePurchaseRequestor final : public IMetagamePurchaseRequestor, public MetagameRequestor {
 public:
  static constexpr const char* NoSuchProduct = "CV-PURC-000";
  static constexpr const char* NotEnoughCurrency = "CV-CURR-000";

  // `consumableCollection` may be absent: no consumable-pack events then.
  MetagamePurchaseRequestor(std::shared_ptr<IMetagameClient> client, MetagamePurchaseCaches caches,
                            std::shared_ptr<MetagameRewardApplier> rewardApplier,
                            const RemoteConfigCollection& config, const ConsumableCollection* consumableCollection);

  void DirectPurchase(const std::string& productId, RequestorSuccess success, RequestorFailure failure) override;
  // The product is "lootbox." and the quality in lower case; the request
  // carries the quality as given.
  void PurchaseLootbox(const std::string& qualityId, RewardsSuccess success, RequestorFailure failure) override;
  // An aircraft missing from the catalogue ends the call silently. The price
  // is charged and the tier raised before sending, with no local check; a
  // refusal keeps both.
  void PurchaseAircraft(const std::string& aircraftId, RequestorSuccess success, RequestorFailure failure) override;
  // An unparsable id, unknown aircraft or invalid part or level is logged
  // and refused with "CV-PURC-000", sending and charging nothing. Charged
  // before sending, kept on a refusal. The caller starts the upgrade's
  // delivery itself.
  void PurchaseAircraftUpgrade(const std::string& upgradeId, RequestorSuccess success,
                               RequestorFailure failure) override;
  // Raises the part on the selected aircraft and charges `cost` hard now;
  // a refusal puts both back.
  void PurchaseAircraftUpgradeSkipDeliveryTime(const std::string& upgradeId, std::int64_t cost,
                                               RequestorSuccess success, RequestorFailure failure) override;
  void PurchaseLootboxInstantOpen(const std::string& lootboxId, std::int64_t cost, RewardsSuccess success,
                                  RequestorFailure failure) override;
  // An item missing from its catalogue ends the call silently. Charged (and
  // the decal added) before sending; a refusal keeps both.
  void PurchasePaintJob(const std::string& paintJobId, RequestorSuccess success, RequestorFailure failure) override;
  void PurchaseDecal(const std::string& decalId, RequestorSuccess success, RequestorFailure failure) override;
  // A refusal puts the name, the count of name changes and the cost back.
  void PurchaseNameChange(const std::string& name, std::int64_t cost, RequestorSuccess success,
                          RequestorFailure failure) override;

  // The running delivery's remaining time, else the quality's whole duration.
  TimeSpan GetRemainingTimeForLootbox(const MetagameLootbox& lootbox) const;

 private:
  // What one call charged, for its answer's event.
  struct Charge {
    std::int64_t Price = 0;
    std::string Currency;
    std::int64_t BalanceBefore = 0;
  };
  std::int64_t Balance(const std::string& currency) const;
  // Notes the balance and subtracts the price.
  Charge ChargeNow(std::int64_t price, const std::string& currency);
  std::string SelectedAircraftId() const;
  // Sends and logs a refusal as "<PurchaseRequestor> Failed to request <what>".
  template <typename TResponse, typename TRequest>
  void SendLogged(const std::string& route, const TRequest& request, std::function<void(TResponse)> onResponse,
                  RequestorFailure failure, const std::string& what);

  MetagamePurchaseCaches caches_;
  std::shared_ptr<MetagameRewardApplier> rewardApplier_;
  const RemoteConfigCollection& config_;
  const ConsumableCollection* consumableCollection_;
};

}  // namespace cv
