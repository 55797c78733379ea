/*
 * Checks that equal seeds repeat the same draws, for separate sources and for the process-wide
 * one, and that results keep to their bounds.
 */
#include <gtest/gtest.h>

#include "platform/core/random.h"

namespace cv {
namespace {

TEST(RandomTest, SeededSourcesRepeatAndStayInRange) {
  RandomSource a(42), b(42);
  bool sawMin = false, sawMaxMinusOne = false;
  for (int i = 0; i < 2000; ++i) {
    int x = a.Range(3, 7);
    EXPECT_EQ(x, b.Range(3, 7));
    EXPECT_GE(x, 3);
    EXPECT_LT(x, 7);
    sawMin |= x == 3;
    sawMaxMinusOne |= x == 6;
    float f = a.Range(-1.0f, 1.0f);
    // b draws as well so that both sources stay in step; otherwise the next integers would differ.
    b.Range(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawMin);
  EXPECT_TRUE(sawMaxMinusOne);
  EXPECT_EQ(a.Range(5, 5), 5);
  // Reversed bounds: 5 is included and 2 is not.
  int reversed = a.Range(5, 2);
  EXPECT_GT(reversed, 2);
  EXPECT_LE(reversed, 5);
}

TEST(RandomTest, GlobalInitStateRepeats) {
  Random::InitState(7);
  float first = Random::value();
  int second = Random::Range(0, 100);
  Random::InitState(7);
  EXPECT_EQ(Random::value(), first);
  EXPECT_EQ(Random::Range(0, 100), second);
}

}  // namespace
}  // namespace cv
