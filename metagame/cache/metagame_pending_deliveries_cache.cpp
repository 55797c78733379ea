/*
 * Tracks timed deliveries by item id from start to claim. They enter in bulk through UpdateCache
 * or one at a time through CreateDelivery and AddPendingDelivery. ExecuteOnTick compares each
 * ready time with the clock and marks the due ones claimable, and RemovePendingDelivery ends them.
 * Handlers of the started, ready and claimed events run in the middle of these methods and may
 * change the map, so the code looks entries up again by id instead of holding iterators across an
 * event.
 */
#include "metagame/cache/metagame_pending_deliveries_cache.h"

#include <stdexcept>
#include <vector>

#include "shell/log/logger.h"
#include "app/time/app_date_time.h"
#include "app/time/date_time_extensions.h"
#include "pending_delivery.pb.h"

namespace cv {

std::optional<MetagamePendingDelivery> MetagamePendingDeliveriesCache::FromMessage(
    const protos::PendingDelivery& message) {
  MetagamePendingDelivery delivery;
  delivery.ItemId = message.itemid();
  delivery.ItemType = message.itemtype();
  delivery.IsClaimable = message.claimable();
  try {
    // Both steps can leave the calendar: the creation time by itself, or the sum with the delivery
    // time. For example, created at 1000 with 60 seconds gives a ready time of 1060.
    delivery.CreatedAt = DateTimeExtensions::FromEpoch(message.createdatunix());
    delivery.ReadyAt = delivery.CreatedAt.AddSeconds(static_cast<double>(message.delivertime()));
  } catch (const std::out_of_range&) {
    Logger::Error("[MetagamePendingDeliveriesCache] Delivery {itemId} has times outside the calendar: "
                  "created {created}, delivered after {seconds} s",
                  QuotedForLog(message.itemid()), message.createdatunix(), message.delivertime());
    return std::nullopt;
  }
  return delivery;
}

void MetagamePendingDeliveriesCache::UpdateCache(
    const google::protobuf::RepeatedPtrField<protos::PendingDelivery>& deliveries) {
  pendingDeliveries_.clear();
  for (const protos::PendingDelivery& message : deliveries) {
    std::optional<MetagamePendingDelivery> delivery = FromMessage(message);
    if (!delivery) continue;
    // emplace does not overwrite a held key and reports false in second, which is how a repeated
    // id is detected.
    if (!pendingDeliveries_.emplace(delivery->ItemId, *delivery).second)
      Logger::Error("[MetagamePendingDeliveriesCache] Delivery {itemId} is repeated; the first is kept",
                    QuotedForLog(delivery->ItemId));
  }
  NotifyObservers();
}

// Moves the time alone. A delivery that is already claimable stays so even if the new time lies in
// the future, because the tick skips claimable entries.
void MetagamePendingDeliveriesCache::SetReadyAt(const std::string& itemId, DateTime readyAt) {
  if (auto it = pendingDeliveries_.find(itemId); it != pendingDeliveries_.end()) it->second.ReadyAt = readyAt;
}

MetagamePendingDelivery MetagamePendingDeliveriesCache::CreateDelivery(const std::string& itemId,
                                                                       const std::string& itemType,
                                                                       float secondsRemaining) {
  MetagamePendingDelivery delivery;
  delivery.ItemId = itemId;
  delivery.ItemType = itemType;
  delivery.CreatedAt = AppDateTime::UtcNow();
  try {
    // Zero seconds gives a ready time equal to the creation time. The delivery still starts as not
    // claimable and turns ready at a tick.
    delivery.ReadyAt = delivery.CreatedAt.AddSeconds(secondsRemaining);
  } catch (const std::out_of_range&) {
    // A configured duration past the calendar (or not a number) never ends.
    Logger::Error("[MetagamePendingDeliveriesCache] Delivery {itemId} cannot last {seconds} s",
                  QuotedForLog(itemId), secondsRemaining);
    delivery.ReadyAt = DateTime::MaxValue();
  }
  AddPendingDelivery(delivery);
  return delivery;
}

void MetagamePendingDeliveriesCache::AddPendingDelivery(const MetagamePendingDelivery& delivery) {
  // Stored before the event is raised, so a handler of OnDeliveryStarted can already find the
  // delivery in the map.
  if (!pendingDeliveries_.emplace(delivery.ItemId, delivery).second) return;
  OnDeliveryStarted.Raise(delivery.ItemType);
  NotifyObservers();
}

void MetagamePendingDeliveriesCache::RemovePendingDelivery(const std::string& itemId) {
  auto it = pendingDeliveries_.find(itemId);
  if (it == pendingDeliveries_.end()) return;
  // A copy: a handler may change the map.
  const std::string itemType = it->second.ItemType;
  OnDeliveryClaimed.Raise(itemType);
  // The event above is raised while the delivery is still held. Erasing by id stays valid if a
  // handler has removed the entry meanwhile, where the old iterator would dangle.
  pendingDeliveries_.erase(itemId);
  NotifyObservers();
}

void MetagamePendingDeliveriesCache::ExecuteOnTick() {
  if (pendingDeliveries_.empty()) return;
  // Read once, so that all deliveries of this tick are judged against the same instant.
  const DateTime now = AppDateTime::UtcNow();
  std::vector<std::string> itemIds;
  itemIds.reserve(pendingDeliveries_.size());
  for (const auto& [itemId, delivery] : pendingDeliveries_) itemIds.push_back(itemId);
  // By id, as a ready handler may add or remove deliveries.
  for (const std::string& itemId : itemIds) {
    auto it = pendingDeliveries_.find(itemId);
    // Skips entries that a handler removed, those already claimable, so ready is not raised twice,
    // and those with time left. A remaining time of exactly zero counts as ready.
    if (it == pendingDeliveries_.end() || it->second.IsClaimable || it->second.ReadyAt - now > TimeSpan::Zero())
      continue;
    // Set before the event, so a handler sees the delivery as claimable. The type is copied
    // because a handler may remove the entry that owns the string.
    it->second.IsClaimable = true;
    const std::string itemType = it->second.ItemType;
    OnDeliveryReady.Raise(itemType);
    NotifyObservers();
  }
}

}  // namespace cv
