#include "app/model/in_memory_caches.h"

#include <algorithm>

namespace cv {

TimeSpan InMemoryEnergyCache::FreeRechargeTimeRemaining(const DateTime& now) const {
  if (values_.Charges >= values_.MaxCharges || values_.NextFreeChargeAt <= now) return TimeSpan();
  return values_.NextFreeChargeAt - now;
}

const MetagameAircraft* InMemoryAircraftsCache::SelectedAircraft() const {
  if (values_.Selected < 0 || values_.Selected >= static_cast<std::int32_t>(values_.Owned.size())) return nullptr;
  return &values_.Owned[static_cast<std::size_t>(values_.Selected)];
}

bool InMemoryAircraftsCache::IsOwned(const std::string& aircraftId) const {
  return std::any_of(values_.Owned.begin(), values_.Owned.end(),
                     [&](const MetagameAircraft& a) { return a.AircraftId == aircraftId; });
}

}  // namespace cv
