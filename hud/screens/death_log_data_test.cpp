/*
 * Checks that a partial record leaves the unnamed field at its default, and that a malformed one
 * is refused without losing the value loaded before.
 */
#include "hud/screens/death_log_data.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(DeathLogDataTest, TheRecordReadsItsConfigurationAndKeepsItOnABadOne) {
  DeathLogData data;
  EXPECT_TRUE(data.LoadFrom(OrderedJson::parse(R"({"DeathLog": {"MaxElementCount": 6}})")));
  EXPECT_EQ(data.MaxElementCount(), 6);
  EXPECT_EQ(data.Duration(), DeathLogConfig{}.Duration);
  EXPECT_FALSE(data.LoadFrom(OrderedJson::parse(R"({"DeathLog": [1, 2]})")));
  EXPECT_EQ(data.MaxElementCount(), 6);
}

}  // namespace
}  // namespace cv
