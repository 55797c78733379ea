/*
 * Drives routines through a Runtime, one Step per frame with chosen lengths, and reads what they
 * logged or counted to see in which frame a wait ended. The tests cover waits, nesting, tasks,
 * stopping with or without the host, and exceptions. A routine accepted by StartRoutine runs to
 * its first wait at once, so its counter already stands at 1 before the next Step.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/console.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

struct Host : Component {
  std::vector<std::string> log;
};

class RoutineTest : public ::testing::Test {
 protected:
  Host* NewHost() { return GameObject::Create("Host")->AddComponent<Host>(); }
  Runtime runtime;
};

Routine Steps(Host* h) {
  h->log.push_back("begin");
  co_await NextFrame();
  h->log.push_back("frame " + std::to_string(Time::frameCount()));
  co_await WaitForSeconds(0.5f);
  h->log.push_back("scaled");
  co_await WaitForSecondsRealtime(1.0f);
  h->log.push_back("real");
  co_await WaitForEndOfFrame();
  h->log.push_back("end of frame");
}

TEST_F(RoutineTest, WaitsForFramesScaledAndRealTime) {
  Host* h = NewHost();
  Time::SetTimeScale(2.0f);
  RoutineId id = h->StartRoutine(Steps(h));
  EXPECT_THAT(h->log, ElementsAre("begin"));  // runs at once to the first wait
  runtime.Step(0.1);                          // frame 1
  EXPECT_THAT(h->log, ElementsAre("begin", "frame 1"));
  runtime.Step(0.1);
  runtime.Step(0.1);  // 0.4 scaled since the wait began: not yet
  EXPECT_EQ(h->log.size(), 2u);
  runtime.Step(0.06);  // past 0.5 scaled
  EXPECT_EQ(h->log.back(), "scaled");
  runtime.Step(0.5);
  EXPECT_EQ(h->log.back(), "scaled");
  runtime.Step(0.55);  // past 1.0 real
  // "real" and "end of frame" come from one step: the end-of-frame pass follows the pass that
  // resumed the real-time wait.
  EXPECT_THAT(h->log, ElementsAre("begin", "frame 1", "scaled", "real", "end of frame"));
  EXPECT_FALSE(h->IsRoutineRunning(id));
}

TEST_F(RoutineTest, WaitUntilAndNestedRoutine) {
  Host* h = NewHost();
  bool ready = false;
  auto child = [](Host* host) -> Routine {
    host->log.push_back("child");
    co_await NextFrame();
    host->log.push_back("child done");
  };
  auto parent = [&](Host* host) -> Routine {
    co_await WaitUntil([&] { return ready; });
    host->log.push_back("ready");
    co_await child(host);
    host->log.push_back("parent done");
  };
  h->StartRoutine(parent(h));
  runtime.Step(0.01);
  EXPECT_TRUE(h->log.empty());
  ready = true;
  runtime.Step(0.01);
  EXPECT_THAT(h->log, ElementsAre("ready", "child"));
  // Two steps are needed: the parent was started first and is tested first, so in the first step
  // it still finds the child running, and only then does the child end.
  runtime.Step(0.01);
  runtime.Step(0.01);
  EXPECT_THAT(h->log, ElementsAre("ready", "child", "child done", "parent done"));
}

// A frame wait begun in Update (or Start) is over only in the next frame,
// never in the routine pass that follows the same Update.
struct StartsInUpdate : Component {
  std::vector<std::string> log;
  bool started = false;
  void Update() override {
    if (started) return;
    started = true;
    // The closure is a temporary, and a coroutine does not keep its closure alive, so the host is
    // passed as a parameter, which is copied into the coroutine frame.
    StartRoutine([](StartsInUpdate* self) -> Routine {
      self->log.push_back("begin " + std::to_string(Time::frameCount()));
      co_await NextFrame();
      self->log.push_back("resumed " + std::to_string(Time::frameCount()));
      co_await WaitForEndOfFrame();
      co_await NextFrame();
      self->log.push_back("after end of frame " + std::to_string(Time::frameCount()));
    }(this));
  }
};

TEST_F(RoutineTest, FrameWaitBegunDuringUpdateEndsNextFrame) {
  auto* host = GameObject::Create("Host")->AddComponent<StartsInUpdate>();
  runtime.Step(0.01);
  EXPECT_THAT(host->log, ElementsAre("begin 1"));
  runtime.Step(0.01);
  runtime.Step(0.01);
  // In frame 2 the end-of-frame wait ends within the same step and the following frame wait begins
  // there, so it is over in frame 3.
  EXPECT_THAT(host->log, ElementsAre("begin 1", "resumed 2", "after end of frame 3"));
}

// Counts once at the start and once per resumption, so the counter shows in how many steps the
// routine was still alive.
Routine Forever(int* ticks) {
  for (;;) {
    ++*ticks;
    co_await NextFrame();
  }
}

TEST_F(RoutineTest, StopsWithItsHostDisabledDeactivatedOrDestroyed) {
  Host* h = NewHost();
  int ticks = 0;
  h->StartRoutine(Forever(&ticks));
  runtime.Step(0.01);
  EXPECT_EQ(ticks, 2);
  h->SetEnabled(false);
  runtime.Step(0.01);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(runtime.routines().Count(), 0u);

  h->SetEnabled(true);
  h->StartRoutine(Forever(&ticks));
  h->gameObject()->SetActive(false);
  runtime.Step(0.01);
  // The third tick is from StartRoutine alone; the deactivated host's routine is gone before the
  // step.
  EXPECT_EQ(ticks, 3);

  h->gameObject()->SetActive(true);
  h->StartRoutine(Forever(&ticks));
  Destroy(h->gameObject());
  runtime.Step(0.01);  // runs once more this frame, then the host is gone
  runtime.Step(0.01);
  // The start makes 4 and the first step 5; the second step adds nothing.
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(runtime.routines().Count(), 0u);
}

TEST_F(RoutineTest, StopOneOrAllAndStopFromInside) {
  Host* h = NewHost();
  int a = 0, b = 0;
  RoutineId ra = h->StartRoutine(Forever(&a));
  h->StartRoutine(Forever(&b));
  h->StopRoutine(ra);
  runtime.Step(0.01);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  h->StopAllRoutines();
  runtime.Step(0.01);
  EXPECT_EQ(b, 2);

  auto selfStop = [](Host* host, int* n) -> Routine {
    ++*n;
    co_await NextFrame();
    // Stopping from inside does not cut the routine short: the next line still runs, but the frame
    // wait after it never ends, so n stays 2.
    host->StopAllRoutines();
    ++*n;
    co_await NextFrame();
    ++*n;
  };
  int n = 0;
  h->StartRoutine(selfStop(h, &n));
  runtime.Step(0.01);
  runtime.Step(0.01);
  EXPECT_EQ(n, 2);
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutine) {
  ScopedConsoleCapture capture;
  Host* h = NewHost();
  int ticks = 0;
  auto thrower = []() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("bad step");
  };
  h->StartRoutine(thrower());
  h->StartRoutine(Forever(&ticks));
  runtime.Step(0.01);
  runtime.Step(0.01);
  EXPECT_TRUE(capture.Contains("[Routine] Exception in a routine of 'Host': bad step"));
  // One tick at the start and one for each of two steps, so the thrower did not hold up its
  // neighbour.
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(runtime.routines().Count(), 1u);
}

TEST_F(RoutineTest, StartOnInactiveHostIsRefused) {
  ScopedConsoleCapture capture;
  Host* h = NewHost();
  h->gameObject()->SetActive(false);
  int ticks = 0;
  EXPECT_EQ(h->StartRoutine(Forever(&ticks)), 0u);
  // Creating the coroutine runs none of its body, since it is suspended from the outset; a refused
  // start thus leaves ticks at 0.
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(capture.Contains("Routine couldn't be started"));
}

TEST_F(RoutineTest, AwaitsTaskByPolling) {
  Host* h = NewHost();
  TaskCompletionSource<int> tcs;
  int got = 0;
  auto waiter = [&]() -> Routine { got = co_await tcs.GetTask(); };
  h->StartRoutine(waiter());
  runtime.Step(0.01);
  EXPECT_EQ(got, 0);
  tcs.SetResult(7);
  // The result is picked up by polling in this step, not by SetResult itself.
  runtime.Step(0.01);
  EXPECT_EQ(got, 7);
}

}  // namespace
}  // namespace cv
