/*
 * Brings task continuations onto the main thread and provides delays and the void form of WhenAll.
 * With a time source set, a delay waits in a mutex-guarded map ordered by due time until RunDue
 * completes it; with none, a detached thread sleeps and then completes it. Either way, waiting
 * code resumes through DispatchToMainThread.
 */
#include "platform/core/task.h"

#include <chrono>
#include <map>
#include <thread>

#include "platform/core/console.h"
#include "platform/core/main_thread_queue.h"

namespace cv {
namespace detail {

void DispatchToMainThread(std::function<void()> work) {
  auto& queue = MainThreadQueue::Instance();
  if (queue.IsMainThread()) {
    // A throwing continuation must not keep the task's other continuations from running.
    try {
      work();
    } catch (const std::exception& e) {
      Console::LogError(std::string("[Task] Exception in a continuation: ") + e.what());
    } catch (...) {
      Console::LogError("[Task] Exception in a continuation");
    }
  } else {
    queue.Post(std::move(work));
  }
}

void ReportUnobservedTaskException(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Console::LogError(std::string("[Task] Unobserved task exception: ") + e.what());
  } catch (...) {
    Console::LogError("[Task] Unobserved task exception");
  }
}

}  // namespace detail

namespace {

struct Timers {
  std::mutex mutex;
  std::function<double()> now;
  std::multimap<double, TaskCompletionSource<void>> due;
};

Timers& GetTimers() {
  static Timers timers;
  return timers;
}

}  // namespace

void TaskTimers::SetTimeSource(std::function<double()> now) {
  auto& t = GetTimers();
  std::lock_guard lock(t.mutex);
  t.now = std::move(now);
}

void TaskTimers::RunDue() {
  auto& t = GetTimers();
  std::vector<TaskCompletionSource<void>> ready;
  {
    std::lock_guard lock(t.mutex);
    if (!t.now) return;
    double now = t.now();
    while (!t.due.empty() && t.due.begin()->first <= now) {
      ready.push_back(t.due.begin()->second);
      t.due.erase(t.due.begin());
    }
  }
  // Completed only after the lock is released: a continuation can run inline here and call Delay,
  // which takes the same non-recursive mutex.
  for (auto& tcs : ready) tcs.TrySetResult();
}

std::size_t TaskTimers::Pending() {
  auto& t = GetTimers();
  std::lock_guard lock(t.mutex);
  return t.due.size();
}

void TaskTimers::Clear() {
  auto& t = GetTimers();
  std::lock_guard lock(t.mutex);
  t.due.clear();
}

Task<void> Delay(int milliseconds) {
  if (milliseconds <= 0) return Task<void>::CompletedTask();
  TaskCompletionSource<void> tcs;
  auto& t = GetTimers();
  {
    std::lock_guard lock(t.mutex);
    if (t.now) {
      // Keys are in seconds: a time of 2.0 and a delay of 500 give 2.5. The time source is called
      // with the mutex held, so it must not call back into the timers.
      t.due.emplace(t.now() + milliseconds / 1000.0, tcs);
      return tcs.GetTask();
    }
  }
  std::thread([tcs, milliseconds]() mutable {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    tcs.TrySetResult();
  }).detach();
  return tcs.GetTask();
}

Task<void> WhenAll(std::vector<Task<void>> tasks) {
  std::exception_ptr first;
  // Waiting in list order still waits for every task, because an error is kept rather than thrown
  // until the loop has ended.
  for (auto& t : tasks) {
    try {
      co_await t;
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace cv
