/*
 * Holds the cache operations that deal with time or raise delivery events. A delivery is stored
 * first, then announced by its item type, and the observers are notified last.
 */
#include "app/model/in_memory_caches.h"

#include "app/time/app_date_time.h"

namespace cv {

TimeSpan InMemoryEnergyCache::FreeRechargeTimeRemaining(const DateTime& now) const {
  // Returning zero for a time already past keeps the result from going negative.
  if (values_.Charges >= values_.MaxCharges || values_.NextFreeChargeAt <= now) return TimeSpan();
  return values_.NextFreeChargeAt - now;
}

MetagamePendingDelivery InMemoryPendingDeliveriesCache::CreateDelivery(const std::string& itemId,
                                                                       const std::string& itemType,
                                                                       float secondsRemaining) {
  MetagamePendingDelivery delivery;
  delivery.ItemId = itemId;
  delivery.ItemType = itemType;
  delivery.CreatedAt = AppDateTime::UtcNow();
  delivery.ReadyAt = delivery.CreatedAt.AddSeconds(secondsRemaining);
  // If the id is already pending, the stored entry stays and nothing is raised.
  if (!values_.PendingDeliveries.emplace(itemId, delivery).second) return delivery;
  OnDeliveryStarted.Raise(itemType);
  NotifyObservers();
  return delivery;
}

void InMemoryPendingDeliveriesCache::RemovePendingDelivery(const std::string& itemId) {
  auto it = values_.PendingDeliveries.find(itemId);
  if (it == values_.PendingDeliveries.end()) return;
  // Copied because the entry is erased below. Handlers of the event still find the delivery in the
  // map.
  const std::string itemType = it->second.ItemType;
  OnDeliveryClaimed.Raise(itemType);
  values_.PendingDeliveries.erase(itemId);
  NotifyObservers();
}

}  // namespace cv
