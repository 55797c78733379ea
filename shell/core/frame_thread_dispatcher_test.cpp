/*
 * Drives the per-frame dispatcher with a stepped Runtime, so each Step is one frame of a chosen
 * length. Work enters through MainThreadDispatcher, waits in the lazy buffer until Initialize
 * hands it over, and then runs inside a Step on the test's own thread. Counters and logs written
 * by dispatched work therefore need no lock, while the result a worker sets itself is atomic.
 */
#include "shell/core/frame_thread_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/core/console.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

class FrameDispatcherTest : public ::testing::Test {
 protected:
  // The default dispatcher is shared by the whole process, so work buffered by one test could
  // otherwise run in the next.
  void SetUp() override { ThreadDispatcher::ResetDefaultDispatcher(); }
  void TearDown() override {
    SceneManager::UnregisterAll();
    ThreadDispatcher::ResetDefaultDispatcher();
  }
  void LoadBoot() {
    SceneManager::RegisterScene("Boot", [](Scene&) {});
    SceneManager::RegisterScene("Hangar", [](Scene&) {});
    SceneManager::LoadScene("Boot");
  }
  Runtime runtime;
};

TEST_F(FrameDispatcherTest, WorkBufferedBeforeTheHandOverRunsInTheFirstFrame) {
  std::vector<std::string> log;
  std::thread worker([&] {
    for (const char* name : {"a", "b", "c"}) MainThreadDispatcher::Dispatch([&log, name] { log.push_back(name); });
    MainThreadDispatcher::DispatchAfter(2.0f, [&log] { log.push_back("late"); });
  });
  // Joined before the hand-over, so all four actions are sure to be buffered first.
  worker.join();
  FrameThreadDispatcher::Initialize();
  LoadBoot();
  ASSERT_NE(FrameThreadDispatcher::Instance(), nullptr);
  EXPECT_EQ(FrameThreadDispatcher::Instance()->gameObject()->name(), "cv::MainThreadDispatcher");
  EXPECT_TRUE(log.empty());
  runtime.Step(0.25);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  // The delayed one counts its 2 s from the step that ran in that frame.
  for (int i = 0; i < 7; ++i) runtime.Step(0.25);
  // Seven steps make 1.75 s, still short of 2 s; the eighth reaches exactly 2.0, as 0.25 has no
  // rounding error in binary.
  EXPECT_EQ(log.size(), 3u);
  runtime.Step(0.25);
  EXPECT_EQ(log.back(), "late");
}

TEST_F(FrameDispatcherTest, SurvivesSceneLoadsAndNestedWorkWaitsAFrame) {
  FrameThreadDispatcher::Initialize();
  LoadBoot();
  SceneManager::LoadScene("Hangar");
  int outer = 0, inner = 0;
  MainThreadDispatcher::Dispatch([&] {
    ++outer;
    MainThreadDispatcher::Dispatch([&] { ++inner; });
  });
  runtime.Step(0.016);
  EXPECT_EQ(outer, 1);
  // Work added while the queue runs is left for the next frame, so an action that dispatches
  // itself again cannot hold up the current one.
  EXPECT_EQ(inner, 0);
  runtime.Step(0.016);
  EXPECT_EQ(inner, 1);
}

TEST_F(FrameDispatcherTest, TaskCompletesWithTheResultOrTheError) {
  FrameThreadDispatcher::Initialize();
  LoadBoot();
  ScopedConsoleCapture console;
  Task<int> ok = MainThreadDispatcher::Dispatch<int>([] { return 7; });
  Task<int> bad = MainThreadDispatcher::Dispatch<int>([]() -> int { throw std::runtime_error("no config"); });
  // No action gives an invalid task instead of one that would never complete.
  Task<int> none = MainThreadDispatcher::Dispatch<int>(nullptr);
  EXPECT_FALSE(none.IsValid());
  EXPECT_FALSE(ok.IsCompleted());
  runtime.Step(0.016);
  EXPECT_EQ(ok.Result(), 7);
  // The error is both kept in the task and written to the console.
  ASSERT_TRUE(bad.IsFaulted());
  EXPECT_THROW(bad.Result(), std::runtime_error);
  EXPECT_TRUE(console.Contains("Exception occurred on dispatcher list: "));
  EXPECT_THROW(WaitForTask(ok), std::logic_error);  // never on the main thread
}

TEST_F(FrameDispatcherTest, WorkerWaitingOnAFailingTaskIsReleased) {
  FrameThreadDispatcher::Initialize();
  LoadBoot();
  ScopedConsoleCapture console;
  std::atomic<int> state{0};  // 1: got the value, 2: got the error
  std::thread worker([&] {
    int value = WaitForTask(MainThreadDispatcher::Dispatch<int>([] { return 5; }));
    try {
      WaitForTask(MainThreadDispatcher::Dispatch<int>([]() -> int { throw std::runtime_error("x"); }));
    } catch (const std::runtime_error&) {
      state = value == 5 ? 2 : -1;
    }
  });
  // Frames run until the worker is through (bounded in wall time, not in
  // frames: on a busy machine the worker may not run for many frames); the
  // worker blocks until a frame runs its work, so joining earlier would hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A state of -1 marks a wrong first value, which ends the loop as well.
  while (state != 2 && state != -1 && std::chrono::steady_clock::now() < deadline) {
    runtime.Step(0.016);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  // EXPECT lets the test go on to the join: returning early would destroy a joinable std::thread,
  // which terminates the process. The loop below keeps frames coming so that the worker can
  // finish.
  EXPECT_EQ(state, 2) << "the worker was not released within 60 s";
  while (state != 2 && state != -1) runtime.Step(0.016);
  worker.join();
  EXPECT_EQ(state, 2);
}

TEST_F(FrameDispatcherTest, MissingActionAddsNothing) {
  FrameThreadDispatcher::Initialize();
  FrameThreadDispatcher::Instance()->Dispatch(IThreadDispatcher::Action());
  // The delayed form wraps its action in a step, so it has to drop an empty one before that.
  FrameThreadDispatcher::Instance()->DispatchAfter(1.0f, IThreadDispatcher::Action());
  EXPECT_EQ(FrameThreadDispatcher::Instance()->Pending(), 0u);
}

TEST_F(FrameDispatcherTest, DestroyedDispatcherSendsWorkBackToTheBuffer) {
  FrameThreadDispatcher::Initialize();
  DestroyImmediate(FrameThreadDispatcher::Instance()->gameObject());
  int ran = 0;
  // No dispatcher is attached now, so this waits in the buffer until the second Initialize.
  MainThreadDispatcher::Dispatch([&] { ++ran; });
  runtime.Step(0.016);
  EXPECT_EQ(ran, 0);
  FrameThreadDispatcher::Initialize();
  runtime.Step(0.016);
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace cv
