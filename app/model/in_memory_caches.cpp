#include "app/model/in_memory_caches.h"

namespace cv {

TimeSpan InMemoryEnergyCache::FreeRechargeTimeRemaining(const DateTime& now) const {
  if (values_.Charges >= values_.MaxCharges || values_.NextFreeChargeAt <= now) return TimeSpan();
  return values_.NextFreeChargeAt - now;
}

}  // namespace cv
