#pragma once
// Work handed from any thread to the main thread. `MainThreadDispatcher` is
// the static entry; behind it stands `ThreadDispatcher::defaultDispatcher`, a
// LazyDispatcher that buffers work until the per-frame dispatcher exists and
// then forwards everything to it.
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/core/main_thread_queue.h"
#include "platform/core/task.h"

namespace cv {

// Logs a dispatched function's error the way the dispatch queue logs a
// throwing action.
void ReportDispatchedError(const std::exception_ptr& error);

class IThreadDispatcher {
 public:
  using Action = std::function<void()>;
  virtual ~IThreadDispatcher() = default;
  virtual void Dispatch(Action action) = 0;
  virtual void DispatchAfter(float seconds, Action action) = 0;

  // Runs `function` on the main thread and completes the task with its
  // result, or with its error: a waiter is never left hanging. The error is
  // also reported like any dispatched action's. A missing function yields no
  // task (an invalid one).
  template <typename T>
  Task<T> Dispatch(std::function<T()> function) {
    if (!function) return Task<T>();
    TaskCompletionSource<T> source;
    Task<T> task = source.GetTask();
    Dispatch([source, function = std::move(function)]() mutable {
      try {
        if constexpr (std::is_void_v<T>) {
          function();
          source.TrySetResult();
        } else {
          source.TrySetResult(function());
        }
      } catch (...) {
        // Reported before the waiter sees it: once the task holds the error,
        // a worker may free it while this thread still reads its text.
        std::exception_ptr error = std::current_exception();
        ReportDispatchedError(error);
        source.TrySetException(error);
      }
    });
    return task;
  }
};

// Blocks a worker thread until the task completes and returns its result
// (rethrowing its error). The main thread must never wait: it would wait for
// itself, so it gets std::logic_error. No task (a missing function) gives
// std::invalid_argument.
template <typename T>
decltype(auto) WaitForTask(const Task<T>& task) {
  if (MainThreadQueue::Instance().IsMainThread())
    throw std::logic_error("[MainThreadDispatcher] The main thread cannot wait on a dispatched task");
  // A missing function gives no task: nothing would ever complete it.
  if (!task.IsValid()) throw std::invalid_argument("[MainThreadDispatcher] No task to wait on");
  auto done = std::make_shared<std::promise<void>>();
  auto ready = done->get_future();
  if (task.state()->AddContinuationIfPending([done] { done->set_value(); })) ready.wait();
  if constexpr (std::is_void_v<T>) {
    task.state()->Get();
  } else {
    return task.Result();
  }
}

class LazyDispatcher final : public IThreadDispatcher {
 public:
  using IThreadDispatcher::Dispatch;
  void Dispatch(Action action) override;
  void DispatchAfter(float seconds, Action action) override;
  // Stores the real dispatcher and hands it everything buffered so far:
  // immediate actions first, then delayed ones, each in arrival order.
  void SetDispatcher(IThreadDispatcher* dispatcher);
  // Goes back to buffering when `dispatcher` is the one set (it is going away).
  void DetachDispatcher(IThreadDispatcher* dispatcher);
  IThreadDispatcher* Dispatcher() const {
    std::lock_guard lock(mutex_);
    return dispatcher_;
  }

 private:
  void TriggerEarlyActions();

  // Workers may dispatch before the hand-over, so buffering and the
  // hand-over share one lock; afterwards calls only read `dispatcher_`.
  mutable std::mutex mutex_;
  IThreadDispatcher* dispatcher_ = nullptr;
  std::vector<Action> actions_;
  std::vector<std::pair<float, Action>> delayedActions_;
};

class ThreadDispatcher {
 public:
  static IThreadDispatcher* defaultDispatcher();
  // Tests put a fresh LazyDispatcher in place.
  static void ResetDefaultDispatcher();
};

class MainThreadDispatcher {
 public:
  static IThreadDispatcher* defaultDispatcher() { return ThreadDispatcher::defaultDispatcher(); }
  static void Dispatch(IThreadDispatcher::Action action) { defaultDispatcher()->Dispatch(std::move(action)); }
  template <typename T>
  static Task<T> Dispatch(std::function<T()> function) {
    return defaultDispatcher()->Dispatch<T>(std::move(function));
  }
  static void DispatchAfter(float seconds, IThreadDispatcher::Action action) {
    defaultDispatcher()->DispatchAfter(seconds, std::move(action));
  }
};

}  // namespace cv
