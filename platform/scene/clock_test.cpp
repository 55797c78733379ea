#include <gtest/gtest.h>

#include "platform/scene/clock.h"

namespace cv {
namespace {

// The cap only lowers the pace; sleeping never ends early, so each frame
// lasts at least the capped period however busy the machine is.
TEST(RealClockCap, CapsAnUnpacedClockAndOneThatAsksForMore) {
  for (int target : {-1, 200}) {
    RealClock clock;
    clock.targetFrameRate = target;
    clock.frameRateCap = 50;
    clock.BeginFrame();
    for (int i = 0; i < 3; ++i) EXPECT_GE(clock.BeginFrame(), 0.0195) << "target " << target;
  }
}

TEST(RealClockCap, LeavesASlowerTargetAlone) {
  RealClock clock;
  clock.targetFrameRate = 25;
  clock.frameRateCap = 100;
  clock.BeginFrame();
  for (int i = 0; i < 2; ++i) EXPECT_GE(clock.BeginFrame(), 0.0395);
}

}  // namespace
}  // namespace cv
