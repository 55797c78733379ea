/*
 * Exercises tasks against a fixture Runtime whose Step calls play the part of frames. Completing a
 * task on the test's own thread resumes the waiting code inline, so its result can be read
 * straight away. Completing it from a worker only queues that code, so those tests join the
 * worker, check that nothing has run yet, and then call Step.
 */
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/console.h"
#include "platform/core/main_thread_queue.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

class TaskTest : public ::testing::Test {
 protected:
  Runtime runtime;
};

// Takes `a` by value, so the suspended frame holds its own handle to that task. An error in `a` is
// rethrown at the await and becomes the error of the returned task.
Task<int> AddLater(Task<int> a, int b) {
  int v = co_await a;
  co_return v + b;
}

TEST_F(TaskTest, ContinuationFromWorkerThreadResumesOnMainThreadAtFrameBoundary) {
  TaskCompletionSource<int> tcs;
  std::thread::id resumedOn;
  int frameAtResume = -1;
  // The coroutine reaches its captures through this closure object, so `body` must outlive the
  // suspended frame; calling a temporary lambda instead would leave them dangling.
  auto body = [&]() -> Task<void> {
    int v = co_await tcs.GetTask();
    EXPECT_EQ(v, 5);
    resumedOn = std::this_thread::get_id();
    frameAtResume = Time::frameCount();
  };
  Task<void> t = body();
  EXPECT_FALSE(t.IsCompleted());
  std::thread worker([&] { tcs.SetResult(5); });
  // Joining first guarantees that the completion has been posted; the one pending entry is the
  // resumption of `body`.
  worker.join();
  EXPECT_FALSE(t.IsCompleted());  // waits for the main thread
  EXPECT_EQ(MainThreadQueue::Instance().Pending(), 1u);
  runtime.Step(0.01);
  EXPECT_TRUE(t.IsCompleted());
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  EXPECT_EQ(frameAtResume, 1);
}

TEST_F(TaskTest, ChainsAndCompletedTasksDoNotSuspend) {
  Task<int> t = AddLater(Task<int>::FromResult(2), 3);
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 5);
  TaskCompletionSource<int> tcs;
  Task<int> pending = AddLater(tcs.GetTask(), 1);
  tcs.SetResult(1);  // on the main thread: resumes inline
  EXPECT_EQ(pending.Result(), 2);
  EXPECT_THROW(tcs.SetResult(3), std::logic_error);
  EXPECT_FALSE(tcs.TrySetResult(3));
}

TEST_F(TaskTest, ErrorsPropagateThroughAwaitAndContinueWith) {
  TaskCompletionSource<int> tcs;
  Task<int> chained = AddLater(tcs.GetTask(), 1);
  std::string seen;
  chained.ContinueWith([&](const Task<int>& t) {
    try {
      t.Result();
    } catch (const std::runtime_error& e) {
      seen = e.what();
    }
  });
  tcs.SetException(std::make_exception_ptr(std::runtime_error("login failed")));
  EXPECT_TRUE(chained.IsFaulted());
  EXPECT_EQ(seen, "login failed");
  bool ran = false;
  chained.ContinueWith([&](const Task<int>&) { ran = true; });  // already done: runs at once
  EXPECT_TRUE(ran);
}

// A continuation must not keep its own task alive: an abandoned task (its
// producer gone without completing it) is freed with its last handle. One
// completed from a worker still runs its continuation once every handle but
// the queued one is gone.
TEST_F(TaskTest, ContinuationsKeepTheirTaskAliveOnlyOnceQueued) {
  std::weak_ptr<Task<void>::State> abandoned;
  {
    TaskCompletionSource<void> tcs;
    Task<void> task = tcs.GetTask();
    task.ContinueWith([](const Task<void>&) { ADD_FAILURE() << "never completed"; });
    abandoned = task.state();
  }
  EXPECT_TRUE(abandoned.expired());

  bool ran = false;
  {
    TaskCompletionSource<void> tcs;
    tcs.GetTask().ContinueWith([&](const Task<void>& t) { ran = t.IsCompletedSuccessfully(); });
    std::thread worker([tcs]() mutable { tcs.SetResult(); });
    worker.join();
  }
  EXPECT_FALSE(ran);
  runtime.Step(0.01);
  EXPECT_TRUE(ran);
}

TEST_F(TaskTest, DelayCompletesOnRuntimeTimeAndZeroAtOnce) {
  EXPECT_TRUE(Delay(0).IsCompleted());
  Task<void> d = Delay(100);
  // 0.05 s falls short of the 0.1 s delay; the second step brings the total to 0.11 s.
  runtime.Step(0.05);
  EXPECT_FALSE(d.IsCompleted());
  runtime.Step(0.06);
  EXPECT_TRUE(d.IsCompleted());
}

TEST_F(TaskTest, WhenAllWaitsForEveryTaskAndRethrowsTheFirstError) {
  TaskCompletionSource<int> a, b;
  Task<std::vector<int>> all = WhenAll(std::vector<Task<int>>{a.GetTask(), b.GetTask()});
  // WhenAll is still suspended on `a`, so finishing `b` first completes nothing, and the values
  // come out in list order.
  b.SetResult(2);
  EXPECT_FALSE(all.IsCompleted());
  a.SetResult(1);
  ASSERT_TRUE(all.IsCompleted());
  EXPECT_EQ(all.Result(), (std::vector<int>{1, 2}));

  TaskCompletionSource<void> c, d;
  Task<void> both = WhenAll(std::vector<Task<void>>{c.GetTask(), d.GetTask()});
  // The loop is waiting on `c`, so it meets this error only after `c` completes.
  d.SetException(std::make_exception_ptr(std::runtime_error("d")));
  EXPECT_FALSE(both.IsCompleted());
  c.SetResult();
  EXPECT_TRUE(both.IsFaulted());
  EXPECT_THROW(both.Wait(), std::runtime_error);
}

TEST_F(TaskTest, UnobservedErrorIsLogged) {
  ScopedConsoleCapture capture;
  {
    TaskCompletionSource<void> tcs;
    // Nothing reads this error, so the state's destructor logs it when the scope ends.
    tcs.SetException(std::make_exception_ptr(std::runtime_error("lost")));
  }
  EXPECT_TRUE(capture.Contains("[Task] Unobserved task exception: lost"));
}

TEST_F(TaskTest, RunOnMainThreadFromWorker) {
  Task<int> t;
  // The worker writes `t` and the test reads it only after join, which orders the two accesses.
  std::thread worker([&] { t = RunOnMainThread([] { return 9; }); });
  worker.join();
  EXPECT_FALSE(t.IsCompleted());
  runtime.Step(0.01);
  EXPECT_EQ(t.Result(), 9);
}

}  // namespace
}  // namespace cv
