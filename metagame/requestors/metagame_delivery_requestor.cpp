/*
 * Turns an upgrade id into a catalogue entry, raises that part by one level in the aircraft cache,
 * then asks the backend to confirm. An accepted claim removes the pending delivery and reports how
 * long it had waited; a refused one writes the earlier level back. The level is read once, before
 * the change, and serves the raise, the event and the way back.
 */
#include "metagame/requestors/metagame_delivery_requestor.h"

#include "app/services/analytics.h"
#include "app/time/app_date_time.h"
#include "claim_aircraft_upgrade.pb.h"
#include "combat/data/aircraft_upgrade_info.h"
#include "combat/data/catalogues.h"
#include "metagame/cache/metagame_aircrafts_cache.h"
#include "metagame/cache/metagame_pending_deliveries_cache.h"
#include "metagame/client/backend_routes.h"
#include "metagame/requestors/upgrade_lookup.h"

namespace cv {

MetagameDeliveryRequestor::MetagameDeliveryRequestor(std::shared_ptr<IMetagameClient> client,
                                                     std::shared_ptr<MetagameAircraftsCache> aircrafts,
                                                     std::shared_ptr<MetagamePendingDeliveriesCache> pendingDeliveries,
                                                     const RemoteConfigCollection& config)
    : MetagameRequestor(std::move(client)),
      aircrafts_(std::move(aircrafts)),
      pendingDeliveries_(std::move(pendingDeliveries)),
      config_(config) {}

void MetagameDeliveryRequestor::ClaimAircraftUpgrade(const std::string& upgradeId, RequestorSuccess success,
                                                     RequestorFailure failure) {
  const auto upgradeFound = FindCatalogueUpgrade(config_, upgradeId);
  if (!upgradeFound) return;
  // These pointers serve this call only. The answer runs later, when upgradeFound is out of scope,
  // so its lambda takes copies of the info and the tier.
  const AircraftUpgradeInfo* info = &upgradeFound->Info;
  const Aircraft* aircraft = upgradeFound->Model;

  // The upgrade store shows the selected aircraft only.
  const std::int32_t currentLevel = aircrafts_->SelectedPartLevel(info->AircraftPart);
  // From level 2 the part goes to 3 at once; a refusal stores 2 again rather than subtracting one.
  aircrafts_->UpdateAircraftUpgradePart(info->AircraftPart, currentLevel + 1);

  protos::ClaimAircraftUpgradeArgs args;
  args.set_upgradeid(upgradeId);
  Send<protos::ClaimAircraftUpgradeResponse>(
      BackendRoutes::DeliveryClaimAircraftUpgrade, args,
      [this, upgradeId, info = *info, tier = aircraft->Tier, currentLevel,
       success](protos::ClaimAircraftUpgradeResponse) {
        std::int64_t secondsSinceStart = 0;
        const auto& deliveries = pendingDeliveries_->PendingDeliveries();
        // Without a pending entry the claim still succeeds, with 0 seconds reported. CreatedAt is
        // read before the entry is removed.
        if (auto it = deliveries.find(upgradeId); it != deliveries.end()) {
          secondsSinceStart = static_cast<std::int64_t>((AppDateTime::UtcNow() - it->second.CreatedAt).TotalSeconds());
          pendingDeliveries_->RemovePendingDelivery(upgradeId);
        }
        AnalyticsService::Events().ClaimedAircraftUpgrade(info.AircraftId, tier, info.AircraftPart, currentLevel + 1,
                                                 secondsSinceStart);
        Succeed(success);
      },
      std::move(failure),
      [this, part = info->AircraftPart, currentLevel] { aircrafts_->UpdateAircraftUpgradePart(part, currentLevel); });
}

}  // namespace cv
