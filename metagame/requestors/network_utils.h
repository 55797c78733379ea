#pragma once
// Waits between attempts of an operation that is retried: exponential in the
// attempt number, capped, and spread at random over the upper half so that
// many clients failing together do not come back together.
namespace cv {

class NetworkUtils {
 public:
  // a = min(delay << (retry - 1), maxDelay), the shift count taken modulo 32;
  // h = a / 2; the result is ceil(r * h + h) for r uniform in [0, 1], so it
  // lies between h and 2h.
  static int CalculateRetryBackoffInMs(int retry, int delay, int maxDelay);
  // The same in seconds: delay and maxDelay rounded to whole milliseconds.
  static float CalculateRetryBackoff(int retry, float delay, float maxDelay);
};

}  // namespace cv
