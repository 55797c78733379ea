#pragma once
// Claims a finished aircraft upgrade: the part rises on the selected
// aircraft at once and falls back if the backend refuses.
#include <memory>
#include <string>

#include "metagame/requestors/metagame_requestor.h"

namespace cv {

class MetagameAircraftsCache;
class MetagamePendingDeliveriesCache;
class RemoteConfigCollection;

class MetagameDeliveryRequestor final : public IMetagameDeliveryRequestor, public MetagameRequestor {
 public:
  MetagameDeliveryRequestor(std::shared_ptr<IMetagameClient> client, std::shared_ptr<MetagameAircraftsCache> aircrafts,
                            std::shared_ptr<MetagamePendingDeliveriesCache> pendingDeliveries,
                            const RemoteConfigCollection& config);

  // An unparsable id, an aircraft missing from the catalogue, a part it
  // lacks or a level outside its ladder ends the call: no callback.
  void ClaimAircraftUpgrade(const std::string& upgradeId, RequestorSuccess success, RequestorFailure failure) override;

 private:
  std::shared_ptr<MetagameAircraftsCache> aircrafts_;
  std::shared_ptr<MetagamePendingDeliveriesCache> pendingDeliveries_;
  const RemoteConfigCollection& config_;
};

}  // namespace cv
