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
    // A frame late on a busy machine is made up by a shorter next one, so
    // only the frames together hold the capped rate.
    double elapsed = 0;
    for (int i = 0; i < 3; ++i) elapsed += clock.BeginFrame();
    EXPECT_GE(elapsed, 3 * 0.0195) << "target " << target;
  }
}

TEST(RealClockCap, LeavesASlowerTargetAlone) {
  RealClock clock;
  clock.targetFrameRate = 25;
  clock.frameRateCap = 100;
  clock.BeginFrame();
  double elapsed = 0;
  for (int i = 0; i < 2; ++i) elapsed += clock.BeginFrame();
  EXPECT_GE(elapsed, 2 * 0.0395);
}

}  // namespace
}  // namespace cv
