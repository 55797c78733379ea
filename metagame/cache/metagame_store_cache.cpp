/*
 * Turns the backend's free item into the cached one and a renewal instant; updating and claiming
 * both end by notifying observers, while the renewal check only compares that instant with the
 * clock.
 */
#include "metagame/cache/metagame_store_cache.h"

#include "app/time/app_date_time.h"
#include "metagame/cache/backend_time.h"

namespace cv {

void MetagameStoreCache::UpdateCache(const protos::FreeItem& freeItem) {
  freeItem_ = MetagameFreeItem{freeItem.type(), freeItem.claimed(), freeItem.amount(), freeItem.refreshedat()};
  const DateTime refreshedAt = FromBackendEpoch(freeItem.refreshedat(), "MetagameStoreCache");
  // An item refreshed on 5 March at 18:30 gives 5 March 00:00 here and renews on 6 March at 00:00.
  const DateTime midnight = refreshedAt.Date();
  // The calendar's last day renews never.
  freeItemRefreshAt_ = DateTime::MaxTicks - midnight.Ticks() < TimeSpan::TicksPerDay
                           ? DateTime::SpecifyKind(DateTime::MaxValue(), DateTimeKind::Utc)
                           : midnight + TimeSpan(TimeSpan::TicksPerDay);
  NotifyObservers();
}

void MetagameStoreCache::ClaimFreeItem() {
  if (!freeItem_) return;
  OnFreeItemClaimed.Raise();
  freeItem_->claimed = true;
  NotifyObservers();
}

bool MetagameStoreCache::IsFreeItemInvalidated() const {
  return freeItem_ && (freeItemRefreshAt_ - AppDateTime::UtcNow()).Ticks() <= 0;
}

}  // namespace cv
