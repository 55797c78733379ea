#include "platform/core/process_signals.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace cv {
namespace {

using namespace std::chrono_literals;

// SIGUSR2: nothing else in the tests watches it.
constexpr int kSignal = SIGUSR2;

template <typename Pred>
bool WaitFor(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(ProcessSignalsTest, HandlersRunInOrderAndStopAfterUnwatch) {
  std::atomic<int> calls{0};
  std::atomic<int> order{0};
  const int first = ProcessSignals::Watch(kSignal, [&](int s) {
    EXPECT_EQ(s, kSignal);
    int expected = 0;
    order.compare_exchange_strong(expected, 1);
    ++calls;
  });
  const int second = ProcessSignals::Watch(kSignal, [&](int) {
    int expected = 1;
    order.compare_exchange_strong(expected, 2);
    ++calls;
  });
  ProcessSignals::Raise(kSignal);
  ASSERT_TRUE(WaitFor([&] { return calls == 2; }));
  EXPECT_EQ(order, 2);
  ProcessSignals::Unwatch(first);
  ProcessSignals::Unwatch(second);
  ProcessSignals::Raise(kSignal);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls, 2);
}

// A handler that captured a caller's locals must be done with them once
// Unwatch returns, or the caller returns while it still runs.
TEST(ProcessSignalsTest, UnwatchWaitsForTheRunningHandler) {
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  const int token = ProcessSignals::Watch(kSignal, [&](int) {
    entered = true;
    while (!release) std::this_thread::sleep_for(1ms);
    finished = true;
  });
  ProcessSignals::Raise(kSignal);
  ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
  auto unwatched = std::async(std::launch::async, [&] { ProcessSignals::Unwatch(token); });
  EXPECT_EQ(unwatched.wait_for(100ms), std::future_status::timeout) << "returned while the handler ran";
  release = true;
  unwatched.get();
  EXPECT_TRUE(finished);
}

TEST(ProcessSignalsTest, AHandlerMayUnwatchItself) {
  std::atomic<int> token{0};
  std::atomic<int> calls{0};
  token = ProcessSignals::Watch(kSignal, [&](int) {
    ++calls;
    ProcessSignals::Unwatch(token);
  });
  ProcessSignals::Raise(kSignal);
  ASSERT_TRUE(WaitFor([&] { return calls == 1; }));
  ProcessSignals::Raise(kSignal);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls, 1);
}

// The signal handler writes to a pipe; a full one (a flood of signals
// while a handler is busy) used to block whichever thread the signal hit.
TEST(ProcessSignalsTest, AFloodOfSignalsWhileAHandlerIsBusyNeverBlocksTheSender) {
  std::atomic<bool> release{false};
  std::atomic<int> calls{0};
  const int token = ProcessSignals::Watch(kSignal, [&](int) {
    ++calls;
    while (!release) std::this_thread::sleep_for(1ms);
  });
  ProcessSignals::Raise(kSignal);
  ASSERT_TRUE(WaitFor([&] { return calls == 1; }));
  auto flood = std::async(std::launch::async, [] {
    for (int i = 0; i < 200000; ++i) ProcessSignals::Raise(kSignal);
  });
  const bool returned = flood.wait_for(10s) == std::future_status::ready;
  release = true;  // drains the pipe, so a blocked sender ends too
  flood.get();
  EXPECT_TRUE(returned) << "the sender blocked on the full pipe";
  ProcessSignals::Unwatch(token);
}

}  // namespace
}  // namespace cv
