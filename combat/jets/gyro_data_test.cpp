// The tilt-steering tuning: its curve, and its place in the match's
// remotely configured records under "Gyro".
#include <gtest/gtest.h>

#include "combat/data/gyro_data.h"
#include "combat/match/match_arena.h"

namespace cv {
namespace {

TEST(GyroDataTest, TheCurveRunsFromZeroToOneAtItsParameter) {
  GyroData data;
  data.MutableConfig().Roll.BezierControl = {{0.5f, 0.2f}, {0.5f, 0.6f}};
  EXPECT_FLOAT_EQ(data.GetRollCurveValue(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(data.GetRollCurveValue(1.0f), 1.0f);
  // y at t = 0.5 (not at x = 0.5): 3 * 0.25 * 0.5 * 0.2 + 3 * 0.5 * 0.25 * 0.6 + 0.125.
  EXPECT_FLOAT_EQ(data.GetRollCurveValue(0.5f), 0.075f + 0.225f + 0.125f);
  EXPECT_FLOAT_EQ(data.GetPitchCurveValue(1.0f), 1.0f);
}

TEST(GyroDataTest, TheMatchDocumentsConfigureItAsGyro) {
  MatchAssets assets;
  EXPECT_EQ(assets.configs.Gyro(), &assets.gyro);
  assets.LoadConfigs(R"({"Gyro": {"Roll": {"Clamp": 0.6}, "Pitch": {"BezierControl": {"P1": {"X": 0, "Y": 1}}}}})");
  EXPECT_FLOAT_EQ(assets.gyro.Roll().Clamp, 0.6f);
  EXPECT_FLOAT_EQ(assets.gyro.Pitch().BezierControl.P1.Y, 1.0f);
}

}  // namespace
}  // namespace cv
