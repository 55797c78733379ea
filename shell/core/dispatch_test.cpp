/*
 * Drives the queue frame by frame with hand-picked time steps, then checks the dispatcher that
 * buffers work until a real one is set. The test's own thread plays the main thread and calls
 * RunBatch or Tick, while workers only push or dispatch. QueueDispatcher joins the two halves:
 * LazyDispatcher forwards to it, and ticking its queue shows the order in which the actions run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>

#include "shell/core/dispatch_queue.h"
#include "shell/core/thread_dispatcher.h"
#include "platform/core/console.h"

namespace cv {
namespace {

// A real dispatcher over the queue, as the per-frame component is.
class QueueDispatcher final : public IThreadDispatcher {
 public:
  void Dispatch(Action action) override { queue.Push(std::move(action)); }
  void DispatchAfter(float seconds, Action action) override {
    if (!action) return;
    // Schedule takes no lock and belongs to the main thread, so the call to it is itself pushed.
    // The delay therefore starts in the frame that runs this action, not when DispatchAfter is
    // called.
    queue.Push([this, seconds, action = std::move(action)] { queue.Schedule(seconds, action); });
  }
  DispatchQueue queue;
};

TEST(DispatchQueueTest, KeepsEachWorkersOrder) {
  DispatchQueue queue;
  constexpr int kWorkers = 4, kEach = 500;
  std::map<int, std::vector<int>> seen;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      // Workers only push; seen is changed inside the actions, which run on the thread calling
      // RunBatch, so the map needs no lock.
      for (int i = 0; i < kEach; ++i) queue.Push([&, w, i] { seen[w].push_back(i); });
    });
  // Drain while they push: each frame runs a consistent batch.
  std::size_t ran = 0;
  while (ran < kWorkers * kEach) ran += queue.RunBatch();
  // The loop ends at 4 * 500 = 2000 actions run, so every push has happened and the joins wait
  // only for the threads to return.
  for (auto& t : workers) t.join();
  for (int w = 0; w < kWorkers; ++w) {
    ASSERT_EQ(seen[w].size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[w][i], i);
  }
}

TEST(DispatchQueueTest, NestedDispatchLandsNextFrame) {
  DispatchQueue queue;
  std::vector<std::string> log;
  queue.Push([&] {
    log.push_back("outer");
    queue.Push([&] { log.push_back("inner"); });
  });
  EXPECT_EQ(queue.RunBatch(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"outer"}));
  EXPECT_EQ(queue.RunBatch(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner"}));
}

TEST(DispatchQueueTest, ThrowingActionIsReportedAndTheBatchGoesOn) {
  ScopedConsoleCapture console;
  DispatchQueue queue;
  int after = 0;
  queue.Push([] { throw std::runtime_error("bad"); });
  queue.Push([&] { ++after; });
  queue.Push(nullptr);
  // Two and not three, because the null action was dropped.
  EXPECT_EQ(queue.Pending(), 2u);
  queue.RunBatch();
  EXPECT_EQ(after, 1);
  ASSERT_EQ(console.Lines().size(), 1u);
  // rfind limited to position 0 is a prefix test.
  EXPECT_EQ(console.Lines()[0].text.rfind("Exception occurred on dispatcher list: ", 0), 0u);
  EXPECT_NE(console.Lines()[0].text.find("bad"), std::string::npos);
  EXPECT_EQ(console.Lines()[0].channel, ConsoleChannel::Error);
}

TEST(DispatchQueueTest, DelayCountsFromTheFrameThatSchedules) {
  DispatchQueue queue;
  int fired = 0;
  queue.Push([&] { queue.Schedule(2.0f, [&] { ++fired; }); });
  queue.Tick(0.5);  // schedules at t=0.5, due at 2.5
  // t is the clock after each tick: 1.0, 1.5 and 2.0. Steps of 0.5 are exact in binary, so the
  // later comparison with 2.5 does not hang on rounding.
  for (double t = 1.0; t < 2.5; t += 0.5) {
    queue.Tick(0.5);
    EXPECT_EQ(fired, 0) << t;
  }
  queue.Tick(0.5);  // t = 2.5
  EXPECT_EQ(fired, 1);
  // However far the clock jumps, a timer that has fired is gone from the list.
  queue.Tick(10);
  EXPECT_EQ(fired, 1);
  // A zero delay still waits for the next frame.
  queue.Push([&] { queue.Schedule(0, [&] { ++fired; }); });
  // The batch schedules with a due time equal to the clock, but the timer joins the list only
  // after this tick's scan; the next tick finds it.
  queue.Tick(0.1);
  EXPECT_EQ(fired, 1);
  queue.Tick(0.1);
  EXPECT_EQ(fired, 2);
}

TEST(DispatchQueueTest, ThrowingDelayedActionEndsOnlyItself) {
  ScopedConsoleCapture console;
  DispatchQueue queue;
  std::vector<int> ran;
  queue.Push([&] {
    queue.Schedule(1.0f, [&] { ran.push_back(1); });
    queue.Schedule(1.0f, [] { throw std::runtime_error("bad"); });
    queue.Schedule(1.0f, [] { throw 42; });  // not a std::exception
    queue.Schedule(1.0f, [&] { ran.push_back(4); });
  });
  queue.Tick(0.1);
  EXPECT_NO_THROW(queue.Tick(1.0));
  EXPECT_EQ(ran, (std::vector<int>{1, 4}));
  EXPECT_EQ(queue.Scheduled(), 0u);
  EXPECT_EQ(console.Lines().size(), 2u);
}

TEST(WaitForTaskTest, NoTaskIsRefusedInsteadOfWaitedOn) {
  // Makes the worker below a thread other than the main one.
  MainThreadQueue::Instance().SetMainThread(std::this_thread::get_id());
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      WaitForTask(Task<int>());
    } catch (...) {
      // An exception leaving a std::thread function ends the process, so it is carried out and
      // rethrown after the join.
      error = std::current_exception();
    }
  });
  worker.join();
  ASSERT_TRUE(error);
  EXPECT_THROW(std::rethrow_exception(error), std::invalid_argument);
}

TEST(LazyDispatcherTest, BuffersUntilTheHandOverThenForwards) {
  LazyDispatcher lazy;
  QueueDispatcher real;
  std::vector<std::string> log;
  lazy.DispatchAfter(2.0f, [&] { log.push_back("delayed"); });
  std::thread worker([&] {
    for (const char* name : {"a", "b", "c"}) lazy.Dispatch([&log, name] { log.push_back(name); });
  });
  // Joining first fixes the buffered order as a, b, c before the hand-over.
  worker.join();
  real.queue.Tick(0.25);
  EXPECT_TRUE(log.empty());

  lazy.SetDispatcher(&real);
  EXPECT_EQ(lazy.Dispatcher(), &real);
  lazy.Dispatch([&] { log.push_back("after"); });
  // The clock goes from 0.25 to 0.75, so the 2 second delay is due at 2.75. The next tick reaches
  // 2.25, too early, and the last one reaches 2.75.
  real.queue.Tick(0.5);  // first frame after the hand-over; the delay starts now
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "after"}));
  real.queue.Tick(1.5);
  EXPECT_EQ(log.size(), 4u);
  real.queue.Tick(0.5);
  EXPECT_EQ(log.back(), "delayed");
}

TEST(LazyDispatcherTest, DefaultEntryIsLazyUntilSet) {
  ThreadDispatcher::ResetDefaultDispatcher();
  auto* lazy = dynamic_cast<LazyDispatcher*>(MainThreadDispatcher::defaultDispatcher());
  ASSERT_NE(lazy, nullptr);
  int ran = 0;
  MainThreadDispatcher::Dispatch([&] { ++ran; });
  QueueDispatcher real;
  lazy->SetDispatcher(&real);
  real.queue.RunBatch();
  EXPECT_EQ(ran, 1);
  // The default still forwards to real, a local about to be destroyed, so it must be replaced
  // before the test returns.
  ThreadDispatcher::ResetDefaultDispatcher();
}

}  // namespace
}  // namespace cv
