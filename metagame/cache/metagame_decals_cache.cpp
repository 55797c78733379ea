/*
 * Keeps the owned decals as a list ordered by their last update, oldest first. Decals from a login
 * payload or a purchase are converted to one form, merged by id and sorted, and a selection change
 * dates the decal anew and sorts again. On each tick the cache unselects selected decals that have
 * expired. The methods that change the list for a caller notify the observers themselves, while
 * Merge() and Sort() do not.
 */
#include "metagame/cache/metagame_decals_cache.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "shell/log/logger.h"
#include "app/time/app_date_time.h"
#include "metagame/cache/backend_time.h"

namespace cv {

namespace {

constexpr const char* kDecalsSource = "MetagameDecalsCache";

}  // namespace

MetagameDecal MetagameDecalsCache::FromMessage(const protos::Decal& message) {
  MetagameDecal decal;
  decal.Id = message.id();
  decal.AircraftId = message.aircraftid();
  decal.Selected = message.selected();
  // Saturating: two large fields must not wrap into a past expiry.
  std::int64_t expiresAt = 0;
  // Adding overflows only when both numbers have the same sign, so the sign of the effect time
  // tells which end was passed.
  if (__builtin_add_overflow(message.createdatunix(), message.effecttime(), &expiresAt))
    expiresAt = message.effecttime() > 0 ? INT64_MAX : INT64_MIN;
  decal.ExpiresAt = FromBackendEpoch(expiresAt, kDecalsSource);
  decal.UpdatedAt = FromBackendEpoch(message.updatedatunix(), kDecalsSource);
  return decal;
}

MetagameDecal MetagameDecalsCache::ForPurchase(const DecalConfig& config, const std::string& aircraftId) {
  const DateTime now = AppDateTime::UtcNow();
  MetagameDecal decal;
  decal.Id = config.Id;
  decal.AircraftId = aircraftId;
  try {
    decal.ExpiresAt = now.AddSeconds(static_cast<double>(config.EffectTime));
  } catch (const std::out_of_range&) {
    // A configured time past either end of the calendar: never ends, or is over.
    Logger::Error("[MetagameDecalsCache] Decal {id} cannot last {seconds} s", QuotedForLog(config.Id),
                  config.EffectTime);
    decal.ExpiresAt = config.EffectTime > 0 ? DateTime::SpecifyKind(DateTime::MaxValue(), DateTimeKind::Utc)
                                            : DateTime::SpecifyKind(DateTime::MinValue(), DateTimeKind::Utc);
  }
  decal.UpdatedAt = now;
  return decal;
}

void MetagameDecalsCache::UpdateCache(const google::protobuf::RepeatedPtrField<protos::Decal>& decals) {
  // Merge everything first, then sort and notify once, however many decals arrive.
  for (const protos::Decal& message : decals) Merge(FromMessage(message));
  Sort();
  NotifyObservers();
}

void MetagameDecalsCache::AddDecal(MetagameDecal decal) {
  Merge(std::move(decal));
  Sort();
  NotifyObservers();
}

void MetagameDecalsCache::RemoveDecal(const std::string& id) {
  const auto removed = std::erase_if(ownedDecals_, [&](const MetagameDecal& decal) { return decal.Id == id; });
  if (removed > 0) NotifyObservers();
}

bool MetagameDecalsCache::SetSelectedDecalStatus(const std::string& id, bool status, const std::string& aircraftId) {
  // Only selecting is limited. A decal already selected on the aircraft counts against the limit
  // too, so selecting it again there is refused when full.
  if (status && !IsSelectDecalsAllowed(aircraftId)) return false;
  const DateTime now = AppDateTime::UtcNow();
  for (MetagameDecal& decal : ownedDecals_) {
    if (decal.Id != id) continue;
    decal.AircraftId = aircraftId;
    decal.Selected = status;
    decal.UpdatedAt = now;
  }
  Sort();
  NotifyObservers();
  return true;
}

bool MetagameDecalsCache::IsSelectDecalsAllowed(const std::string& aircraftId) const {
  const DecalData* data = remoteConfigCollection_.Decals();
  // Without configuration the limit is 0, which no count is below, so selecting is refused.
  const std::int32_t maxEquipped = data ? data->MaxEquipped() : 0;
  const auto selected = std::count_if(ownedDecals_.begin(), ownedDecals_.end(), [&](const MetagameDecal& decal) {
    return decal.Selected && decal.AircraftId == aircraftId;
  });
  return selected < maxEquipped;
}

void MetagameDecalsCache::ExecuteOnTick() {
  const DateTime now = AppDateTime::UtcNow();
  for (MetagameDecal& decal : ownedDecals_) {
    // The expiry instant itself counts as expired.
    if (!decal.Selected || (decal.ExpiresAt - now).Ticks() > 0) continue;
    decal.Unselect();
    NotifyObservers();
  }
}

void MetagameDecalsCache::Merge(MetagameDecal decal) {
  // The held entry wins over the incoming decal, so a later payload cannot undo a local selection.
  if (GetDecalById(decal.Id)) return;
  ownedDecals_.push_back(std::move(decal));
}

void MetagameDecalsCache::Sort() {
  // Stable, so decals with the same update time keep their relative order.
  std::stable_sort(ownedDecals_.begin(), ownedDecals_.end(),
                   [](const MetagameDecal& a, const MetagameDecal& b) { return a.UpdatedAt < b.UpdatedAt; });
}

}  // namespace cv
