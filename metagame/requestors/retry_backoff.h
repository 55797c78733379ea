#pragma once
// The pause a requestor keeps before asking again after a failed request of
// its own (one its tick started): the bounded, spread back-off of
// NetworkUtils, counted on the trusted clock. A success ends the pause and
// starts the count again.
#include <cstdint>

#include "platform/text/date_time.h"

namespace cv {

class RetryBackoff {
 public:
  // Seconds of the first pause and of the longest.
  RetryBackoff(float delaySeconds, float maxDelaySeconds) : delay_(delaySeconds), maxDelay_(maxDelaySeconds) {}

  // True while the pause after the last failure lasts.
  bool Waiting() const;
  void Failed();
  void Succeeded();

  std::int32_t Failures() const { return failures_; }
  DateTime RetryAt() const { return retryAt_; }

 private:
  const float delay_;
  const float maxDelay_;
  std::int32_t failures_ = 0;
  DateTime retryAt_ = DateTime::MinValue();
};

}  // namespace cv
