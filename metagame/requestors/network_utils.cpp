/*
 * Computes the randomised wait before a retry in whole milliseconds; the seconds form converts,
 * calls the millisecond form and converts back.
 */
#include "metagame/requestors/network_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/random.h"

namespace cv {

// For retry 3, delay 500 and cap 10000, the shift by 2 gives 2000, half is 1000, and the result
// falls between 1000 and 2000.
int NetworkUtils::CalculateRetryBackoffInMs(int retry, int delay, int maxDelay) {
  // Shifted as 32-bit two's complement, as the count is taken modulo 32.
  auto shifted = static_cast<std::int32_t>(static_cast<std::uint32_t>(delay) << ((retry - 1) & 31));
  int a = std::min<int>(shifted, maxDelay);
  // Integer division rounds down, so an odd 5 gives 2 and a longest wait of 4.
  int h = a / 2;
  double r = Random::value();
  return static_cast<int>(std::ceil(r * h + h));
}

float NetworkUtils::CalculateRetryBackoff(int retry, float delay, float maxDelay) {
  int delayMs = static_cast<int>(std::nearbyint(delay * 1000.0));
  int maxDelayMs = static_cast<int>(std::nearbyint(maxDelay * 1000.0));
  return static_cast<float>(CalculateRetryBackoffInMs(retry, delayMs, maxDelayMs)) / 1000.0f;
}

}  // namespace cv
