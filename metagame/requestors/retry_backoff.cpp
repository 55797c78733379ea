#include "metagame/requestors/retry_backoff.h"

#include "app/time/app_date_time.h"
#include "metagame/requestors/network_utils.h"

namespace cv {

bool RetryBackoff::Waiting() const { return AppDateTime::UtcNow() < retryAt_; }

void RetryBackoff::Failed() {
  // The doubling would overflow past some twenty failures; the cap holds long before.
  if (failures_ < 16) ++failures_;
  retryAt_ = AppDateTime::UtcNow().AddSeconds(NetworkUtils::CalculateRetryBackoff(failures_, delay_, maxDelay_));
}

void RetryBackoff::Succeeded() {
  failures_ = 0;
  retryAt_ = DateTime::MinValue();
}

}  // namespace cv
