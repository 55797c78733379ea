/*
 * Checks the back-off by its bounds, since the random part makes single results unpredictable.
 */
#include "metagame/requestors/network_utils.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(NetworkUtilsTest, BackoffLiesInTheUpperHalfOfTheCappedDoubling) {
  struct Case {
    int retry, delay, maxDelay, low, high;
  };
  // The bounds are half the capped delay and the whole of it: retry 3 with 500 would be 2000, the
  // cap makes it 1500, so the range is 750 to 1500.
  const Case cases[] = {
      {1, 500, 10000, 250, 500},
      {3, 500, 10000, 1000, 2000},
      {3, 500, 1500, 750, 1500},    // capped
      {40, 500, 10000, 5000, 10000},  // shift count modulo 32: 39 % 32 = 7, 64000 capped
      {33, 500, 10000, 250, 500},   // 32 % 32 = 0
      {1, 0, 10000, 0, 0},
  };
  for (const auto& c : cases) {
    int low = c.low, high = c.high;
    // Repeated draws, as one result inside the range says little about the spread.
    for (int i = 0; i < 200; ++i) {
      int v = NetworkUtils::CalculateRetryBackoffInMs(c.retry, c.delay, c.maxDelay);
      ASSERT_GE(v, low) << c.retry << "/" << c.delay << "/" << c.maxDelay;
      ASSERT_LE(v, high) << c.retry << "/" << c.delay << "/" << c.maxDelay;
    }
  }
}

TEST(NetworkUtilsTest, SecondsFormRoundsToMilliseconds) {
  for (int i = 0; i < 100; ++i) {
    // 0.5 s becomes 500 ms, doubled once to 1000, so the wait lies between 0.5 and 1 second.
    float v = NetworkUtils::CalculateRetryBackoff(2, 0.5f, 30.0f);
    EXPECT_GE(v, 0.5f);
    EXPECT_LE(v, 1.0f);
  }
}

}  // namespace
}  // namespace cv
