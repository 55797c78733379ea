#pragma once
// Timed deliveries: lootboxes being unlocked and aircraft upgrades being
// built, by item id. Filled at login (silently as to events), started by the
// lootbox requestor and the upgrade screen, removed by claims and skips; a
// tick runner that turns each delivery claimable once its ready time has
// passed. Main thread only.
//
//   started (created) --(first tick at or after ReadyAt)--> ready --(removed)--> claimed
#include <map>
#include <optional>
#include <string>

#include "app/model/metagame_caches.h"
#include "app/model/tick_system.h"
#include "metagame/cache/tick_registration.h"
#include "pending_delivery.pb.h"

namespace cv {

class MetagamePendingDeliveriesCache final : public IMetagamePendingDeliveriesCache, public ITickRunner {
 public:
  // Registers with the tick system.
  explicit MetagamePendingDeliveriesCache(TickSystem* tickSystem = nullptr) : tick_(tickSystem, this) {}

  // Ready deliverTime seconds after creation. None, logged, when the times
  // fall outside the calendar.
  static std::optional<MetagamePendingDelivery> FromMessage(const protos::PendingDelivery& message);

  const std::map<std::string, MetagamePendingDelivery>& PendingDeliveries() const override {
    return pendingDeliveries_;
  }

  // Replaces every delivery; raises no event. The backend sends each item
  // once: of a repeated id the first is kept and the rest logged.
  void UpdateCache(const google::protobuf::RepeatedPtrField<protos::PendingDelivery>& deliveries);
  // A delivery created now by the trusted clock, ready `secondsRemaining`
  // later, added with AddPendingDelivery. Returned also when an entry with
  // that id was already held and this one was not stored.
  MetagamePendingDelivery CreateDelivery(const std::string& itemId, const std::string& itemType,
                                         float secondsRemaining) override;
  // Nothing for an id already held; else stores it, raises OnDeliveryStarted
  // and notifies.
  void AddPendingDelivery(const MetagamePendingDelivery& delivery);
  // The backend's ready time for a held delivery, taken silently; nothing
  // for an id not held.
  void SetReadyAt(const std::string& itemId, DateTime readyAt);
  // For a held id: raises OnDeliveryClaimed, removes it, notifies.
  void RemovePendingDelivery(const std::string& itemId) override;

  void ExecuteOnTick() override;

 private:
  std::map<std::string, MetagamePendingDelivery> pendingDeliveries_;
  TickRegistration tick_;
};

}  // namespace cv
