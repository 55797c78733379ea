#include "match/net/clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "match/net/net_time.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

// The wall clock under the test's control.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetTime::SetUnixTimeSource([this] { return now; });
  }
  void TearDown() override { NetTime::SetUnixTimeSource(nullptr); }

  // A frame of dt seconds on both the wall clock and the frame clock.
  void Frame(Clock& clock, float dt, std::int64_t wallMs) {
    now += wallMs;
    clock.Update(dt);
  }

  std::int64_t now = 1'700'000'000'000;
};

TEST_F(ClockTest, CreationResetsTheMatchTimeRecord) {
  NetTime::tick = 5, NetTime::time = 1, NetTime::rtt = 2, NetTime::rttSd = 3, NetTime::skew = 4;
  Clock clock;
  EXPECT_EQ(NetTime::tick, 0);
  EXPECT_EQ(NetTime::time, 0.0f);
  EXPECT_EQ(NetTime::rtt, 0.0f);
  EXPECT_EQ(NetTime::rttSd, 0.0f);
  EXPECT_EQ(NetTime::skew, 0);
}

TEST_F(ClockTest, SixteenMillisecondFramesTickFirstOnTheSecondFrame) {
  Clock clock;
  std::vector<std::pair<int, std::int32_t>> events;
  int frame = 0;
  clock.OnTick.Add([&](std::int32_t d) { events.emplace_back(frame, d); });
  for (frame = 1; frame <= 4; ++frame) Frame(clock, 0.016f, 16);
  // 0.016, 0.032 (tick 1), 0.048 (tick 1), 0.064 (tick 2)
  EXPECT_THAT(events, ElementsAre(std::make_pair(2, 1), std::make_pair(4, 1)));
  EXPECT_EQ(NetTime::tick, 2);
  EXPECT_FLOAT_EQ(NetTime::time, 0.064f);
}

TEST_F(ClockTest, LongFrameRaisesOneEventForAllItsTicks) {
  Clock clock;
  std::vector<std::int32_t> deltas;
  clock.OnTick.Add([&](std::int32_t d) { deltas.push_back(d); });
  Frame(clock, 0.1f, 100);
  EXPECT_THAT(deltas, ElementsAre(4));
  EXPECT_EQ(NetTime::tick, 4);
}

TEST_F(ClockTest, CatchesUpWithTheWallClockOnlyBeyondTheTolerance) {
  struct Case {
    std::int64_t lagMs;
    float time;
    std::int32_t tick;
  };
  for (const Case c : {Case{75, 0.0f, 0}, Case{76, 0.076f, 3}, Case{200, 0.2f, 8}}) {
    Clock clock;
    std::vector<std::int32_t> deltas;
    clock.OnTick.Add([&](std::int32_t d) { deltas.push_back(d); });
    clock.Update(0.0f);  // the start
    now += c.lagMs;
    clock.Update(0.0f);
    EXPECT_FLOAT_EQ(NetTime::time, c.time) << c.lagMs;
    EXPECT_EQ(NetTime::tick, c.tick) << c.lagMs;
    if (c.tick > 0) EXPECT_THAT(deltas, ElementsAre(c.tick));
    else EXPECT_TRUE(deltas.empty());
  }
}

TEST_F(ClockTest, NeverPullsTimeBackAndTimeScaleGoesUncorrected) {
  Clock clock;
  // Frames reported twice as long as the wall clock's: time runs at 2x.
  for (int i = 0; i < 32; ++i) Frame(clock, 0.0625f, 31);
  EXPECT_EQ(NetTime::time, 2.0f);
  EXPECT_EQ(NetTime::tick, 80);
}

TEST_F(ClockTest, PauseStopsTimeAndResumeRestartsTheWallReference) {
  Clock clock;
  int events = 0;
  clock.OnTick.Add([&](std::int32_t) { ++events; });
  Frame(clock, 0.05f, 50);
  ASSERT_EQ(NetTime::tick, 2);
  clock.SetPause(true);
  Frame(clock, 1.0f, 1000);
  EXPECT_EQ(NetTime::tick, 2);
  EXPECT_EQ(events, 1);

  clock.SetPause(false);
  EXPECT_EQ(clock.StartUnixTime(), now);
  // 0.1 s of wall clock since the resume is behind the 0.05 s of match time
  // plus the tolerance, so the frame time alone counts.
  Frame(clock, 0.025f, 100);
  EXPECT_FLOAT_EQ(NetTime::time, 0.075f);
  // Once the wall clock since the resume runs past the match time, it pulls.
  Frame(clock, 0.0f, 100);
  EXPECT_FLOAT_EQ(NetTime::time, 0.2f);
  EXPECT_EQ(NetTime::tick, 8);
}

TEST_F(ClockTest, HandlerAddedDuringAnEventRunsFromTheNext) {
  Clock clock;
  std::vector<std::string> calls;
  clock.OnTick.Add([&](std::int32_t) {
    calls.push_back("first");
    if (calls.size() == 1) clock.OnTick.Add([&](std::int32_t) { calls.push_back("late"); });
  });
  Frame(clock, 0.025f, 25);
  Frame(clock, 0.025f, 25);
  EXPECT_THAT(calls, ElementsAre("first", "first", "late"));
}

TEST_F(ClockTest, TickRoutineStepsOncePerEventThenLeaves) {
  Clock clock;
  Frame(clock, 0.025f, 25);  // before the routine: no step
  int steps = 0;
  clock.StartTickRoutine([&] { return ++steps < 3; });
  EXPECT_EQ(steps, 0);
  Frame(clock, 0.1f, 100);  // one step however many ticks
  EXPECT_EQ(steps, 1);
  for (int i = 0; i < 5; ++i) Frame(clock, 0.025f, 25);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(clock.OnTick.Count(), 0u);
}

}  // namespace
}  // namespace cv
