#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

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

// Fast-forward frames last the given step however little wall time passed,
// and the paced frame after them counts from the last one, not from before.
TEST(RealClockFastForward, ReportsItsStepWithoutPacingThenResumesFromTheWallClock) {
  RealClock clock;
  clock.targetFrameRate = 2;  // a paced frame would sleep half a second
  clock.BeginFrame();
  clock.fastForwardStep = 10.0;
  const double before = clock.Now();
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(clock.BeginFrame(), 10.0);
  EXPECT_LT(clock.Now() - before, 2.5) << "five paced frames would take as long";
  clock.fastForwardStep = 0.0;
  EXPECT_LT(clock.BeginFrame(), 5.0) << "the wall time since the last frame";
}

// A program's own wait replaces the sleep: it is handed the frame's due time
// and the frame's delta is what the wall clock says after it.
TEST(RealClockSleeper, SpendsThePacedWaitThroughTheGivenWait) {
  RealClock clock;
  clock.targetFrameRate = 50;
  std::vector<std::chrono::steady_clock::time_point> dues;
  clock.sleepUntil = [&](std::chrono::steady_clock::time_point due) {
    dues.push_back(due);
    std::this_thread::sleep_until(due);
  };
  clock.BeginFrame();
  EXPECT_TRUE(dues.empty()) << "the first frame does not wait";
  const auto before = std::chrono::steady_clock::now();
  const double dt = clock.BeginFrame();
  ASSERT_EQ(dues.size(), 1u);
  EXPECT_GT(dues[0], before);
  EXPECT_LE(dues[0], before + std::chrono::milliseconds(20));
  EXPECT_GE(dt, 0.0195);
}

}  // namespace
}  // namespace cv
