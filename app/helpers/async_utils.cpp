/*
 * Timed waits on top of cv::Delay, which counts in whole milliseconds, so the overloads taking
 * seconds convert first and then share the same path.
 */
#include "app/helpers/async_utils.h"

#include <cmath>

namespace cv {

std::int32_t AsyncUtils::ToMillis(float seconds) {
  // Scaled in double, so the product is not rounded to float before nearbyint; 0.0004f becomes
  // about 0.4 and gives 0.
  return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(seconds) * 1000.0));
}

Task<void> AsyncUtils::Delay(float delayInSecs) { return cv::Delay(ToMillis(delayInSecs)); }

Task<void> AsyncUtils::DelayAction(std::function<void()> callback, float delayInSecs) {
  return DelayActionMillis(std::move(callback), ToMillis(delayInSecs));
}

Task<void> AsyncUtils::DelayActionMillis(std::function<void()> callback, std::int32_t delayInMillisecs) {
  co_await cv::Delay(delayInMillisecs);
  if (callback) callback();
}

Task<void> AsyncUtils::WaitUntil(std::function<bool()> predicate, std::int32_t interval) {
  while (!predicate()) co_await cv::Delay(interval);
}

}  // namespace cv
