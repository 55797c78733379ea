#pragma once
// Task<T>: a C++20 coroutine task in the shape of the engine's awaitable
// tasks. It starts at once and runs until its first wait that is not already
// complete. A continuation (the code after a `co_await`, or a ContinueWith
// callback) runs on the main thread: inline when the task completes on the
// main thread, otherwise posted to MainThreadQueue and run at the next frame
// boundary. Errors travel as exceptions: `co_await` rethrows them.
//
// Lifetime: the coroutine frame lives until the coroutine finishes. A member
// coroutine of a component must check a Ref to itself after each co_await if
// the component can be destroyed meanwhile; routines (routine.h) stop with
// their host instead.
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace cv {

template <typename T = void>
class Task;
template <typename T = void>
class TaskCompletionSource;

struct TaskCanceledError : std::runtime_error {
  TaskCanceledError() : std::runtime_error("A task was canceled.") {}
};

namespace detail {

struct TaskUnit {};

// Runs `work` now on the main thread, else posts it there.
void DispatchToMainThread(std::function<void()> work);
// Logs an exception no one observed (the task was dropped while faulted).
void ReportUnobservedTaskException(const std::exception_ptr& error);

// Always owned by shared_ptr. A queued continuation keeps its state alive;
// a stored one does not (ContinueWith holds it weakly), so a task that never
// completes is freed with its last handle instead of keeping itself alive.
template <typename T>
class TaskState : public std::enable_shared_from_this<TaskState<T>> {
 public:
  using Value = std::conditional_t<std::is_void_v<T>, TaskUnit, T>;

  ~TaskState() {
    if (error_ && !observed_.load()) ReportUnobservedTaskException(error_);
  }

  bool IsDone() const {
    std::lock_guard lock(mutex_);
    return done_;
  }
  bool TrySetValue(Value value) {
    std::vector<std::function<void()>> run;
    {
      std::lock_guard lock(mutex_);
      if (done_) return false;
      value_.emplace(std::move(value));
      done_ = true;
      run.swap(continuations_);
    }
    for (auto& c : run) Dispatch(std::move(c));
    return true;
  }
  bool TrySetError(std::exception_ptr error) {
    std::vector<std::function<void()>> run;
    {
      std::lock_guard lock(mutex_);
      if (done_) return false;
      error_ = std::move(error);
      done_ = true;
      run.swap(continuations_);
    }
    for (auto& c : run) Dispatch(std::move(c));
    return true;
  }
  // Returns false (and keeps nothing) when already done: the caller goes on.
  bool AddContinuationIfPending(std::function<void()> c) {
    std::lock_guard lock(mutex_);
    if (done_) return false;
    continuations_.push_back(std::move(c));
    return true;
  }
  void AddContinuation(std::function<void()> c) {
    if (!AddContinuationIfPending(c)) Dispatch(std::move(c));
  }
  std::exception_ptr Error() const {
    std::lock_guard lock(mutex_);
    observed_ = true;
    return error_;
  }
  // Rethrows the error; the caller has checked IsDone.
  const Value& Get() const {
    std::lock_guard lock(mutex_);
    observed_ = true;
    if (!done_) throw std::logic_error("Task result read before completion");
    if (error_) std::rethrow_exception(error_);
    return *value_;
  }

 private:
  void Dispatch(std::function<void()> c) {
    DispatchToMainThread([keep = this->shared_from_this(), c = std::move(c)] { c(); });
  }

  mutable std::mutex mutex_;
  bool done_ = false;
  std::optional<Value> value_;
  std::exception_ptr error_;
  mutable std::atomic<bool> observed_{false};
  std::vector<std::function<void()>> continuations_;
};

template <typename T>
struct TaskPromiseBase {
  std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { state->TrySetError(std::current_exception()); }
};

}  // namespace detail

template <typename T>
class Task {
 public:
  using State = detail::TaskState<T>;

  struct promise_type : detail::TaskPromiseBase<T> {
    Task get_return_object() { return Task(this->state); }
    template <typename U>
    void return_value(U&& value) {
      this->state->TrySetValue(std::forward<U>(value));
    }
  };

  Task() = default;
  explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

  static Task FromResult(T value) {
    auto s = std::make_shared<State>();
    s->TrySetValue(std::move(value));
    return Task(s);
  }
  static Task FromException(std::exception_ptr error) {
    auto s = std::make_shared<State>();
    s->TrySetError(std::move(error));
    return Task(s);
  }

  bool IsValid() const { return state_ != nullptr; }
  bool IsCompleted() const { return state_ && state_->IsDone(); }
  bool IsFaulted() const { return IsCompleted() && state_->Error() != nullptr; }
  bool IsCompletedSuccessfully() const { return IsCompleted() && state_->Error() == nullptr; }
  std::exception_ptr Exception() const { return IsCompleted() ? state_->Error() : nullptr; }
  // The value; rethrows the task's error; throws std::logic_error before completion.
  const T& Result() const { return state_->Get(); }

  // For callers that are not coroutines: `fn(task)` runs on the main thread
  // once the task completes (at once when it already has, on the main thread).
  void ContinueWith(std::function<void(const Task&)> fn) const {
    std::weak_ptr<State> weak = state_;
    state_->AddContinuation([weak, fn = std::move(fn)] {
      if (auto state = weak.lock()) fn(Task(std::move(state)));
    });
  }

  bool await_ready() const { return IsCompleted(); }
  bool await_suspend(std::coroutine_handle<> h) const {
    return state_->AddContinuationIfPending([h] { h.resume(); });
  }
  T await_resume() const { return state_->Get(); }

  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

template <>
class Task<void> {
 public:
  using State = detail::TaskState<void>;

  struct promise_type : detail::TaskPromiseBase<void> {
    Task get_return_object() { return Task(this->state); }
    void return_void() { this->state->TrySetValue({}); }
  };

  Task() = default;
  explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

  static Task CompletedTask() {
    auto s = std::make_shared<State>();
    s->TrySetValue({});
    return Task(s);
  }
  static Task FromException(std::exception_ptr error) {
    auto s = std::make_shared<State>();
    s->TrySetError(std::move(error));
    return Task(s);
  }

  bool IsValid() const { return state_ != nullptr; }
  bool IsCompleted() const { return state_ && state_->IsDone(); }
  bool IsFaulted() const { return IsCompleted() && state_->Error() != nullptr; }
  bool IsCompletedSuccessfully() const { return IsCompleted() && state_->Error() == nullptr; }
  std::exception_ptr Exception() const { return IsCompleted() ? state_->Error() : nullptr; }
  // Rethrows the task's error.
  void Wait() const { state_->Get(); }

  void ContinueWith(std::function<void(const Task&)> fn) const {
    std::weak_ptr<State> weak = state_;
    state_->AddContinuation([weak, fn = std::move(fn)] {
      if (auto state = weak.lock()) fn(Task(std::move(state)));
    });
  }

  bool await_ready() const { return IsCompleted(); }
  bool await_suspend(std::coroutine_handle<> h) const {
    return state_->AddContinuationIfPending([h] { h.resume(); });
  }
  void await_resume() const { state_->Get(); }

  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

// The producer side of a task; complete it from any thread. Only the first
// completion counts: later Set* throw, TrySet* return false.
template <typename T>
class TaskCompletionSource {
 public:
  using Value = typename detail::TaskState<T>::Value;

  TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}
  Task<T> GetTask() const { return Task<T>(state_); }

  template <typename U = T, std::enable_if_t<!std::is_void_v<U>, int> = 0>
  bool TrySetResult(U value) {
    return state_->TrySetValue(std::move(value));
  }
  template <typename U = T, std::enable_if_t<std::is_void_v<U>, int> = 0>
  bool TrySetResult() {
    return state_->TrySetValue({});
  }
  template <typename U = T, std::enable_if_t<!std::is_void_v<U>, int> = 0>
  void SetResult(U value) {
    if (!TrySetResult(std::move(value))) throw std::logic_error("Task already completed");
  }
  template <typename U = T, std::enable_if_t<std::is_void_v<U>, int> = 0>
  void SetResult() {
    if (!TrySetResult()) throw std::logic_error("Task already completed");
  }
  bool TrySetException(std::exception_ptr error) { return state_->TrySetError(std::move(error)); }
  void SetException(std::exception_ptr error) {
    if (!TrySetException(std::move(error))) throw std::logic_error("Task already completed");
  }
  bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(TaskCanceledError())); }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

// Completes after `milliseconds` of real time, at a frame boundary of the
// running runtime (or from a timer thread when no runtime runs frames).
// 0 or less is complete at once.
Task<void> Delay(int milliseconds);

// The time source and frame-boundary timer check used by Delay; the runtime
// installs itself here.
struct TaskTimers {
  // Seconds of real time; empty restores the timer-thread fallback.
  static void SetTimeSource(std::function<double()> now);
  // Completes every delay that is due; the runtime calls it each frame.
  static void RunDue();
  static std::size_t Pending();
  // Forgets every pending delay (their tasks never complete); the runtime calls it when it ends.
  static void Clear();
};

// Completes when every task has; the first error (in list order) is rethrown.
template <typename T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
  std::vector<T> results;
  results.reserve(tasks.size());
  std::exception_ptr first;
  for (auto& t : tasks) {
    try {
      results.push_back(co_await t);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
  co_return results;
}
Task<void> WhenAll(std::vector<Task<void>> tasks);

// Runs `fn` on the main thread (at once when called there) and completes with its result.
template <typename F>
auto RunOnMainThread(F fn) -> Task<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  TaskCompletionSource<R> tcs;
  detail::DispatchToMainThread([tcs, fn = std::move(fn)]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
        tcs.TrySetResult();
      } else {
        tcs.TrySetResult(fn());
      }
    } catch (...) {
      tcs.TrySetException(std::current_exception());
    }
  });
  return tcs.GetTask();
}

}  // namespace cv
