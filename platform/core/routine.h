#pragma once
// Frame-stepped routines: C++20 coroutines resumed by the runtime's frame
// loop, hosted by a component (Component::StartRoutine). Inside one:
//   co_await NextFrame();                  // resume next frame, after Update
//   co_await WaitForEndOfFrame();          // resume after LateUpdate this frame
//   co_await WaitForSeconds(1.5f);         // scaled time
//   co_await WaitForSecondsRealtime(1.5f); // real time
//   co_await WaitUntil([&] { return ready; });
//   co_await WaitWhile([&] { return busy; });
//   co_await OtherRoutine();               // runs it on the same host, waits for its end
//   T v = co_await someTask;               // polls the Task each frame; rethrows its error
// An exception thrown inside a routine is logged to the console and ends
// that routine only.
// GCC 12 destroys a lambda or braced temporary inside a co_await operand
// twice: a predicate that captures anything with a destructor (a weak or
// shared pointer, a string) is named first, then awaited:
//   const auto gone = [weak] { return weak.expired(); };
//   co_await WaitUntil(gone);
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/task.h"

namespace cv {

using RoutineId = std::uint64_t;

struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
};
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
};
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};

class RoutineScheduler;

namespace detail {
struct RoutineWait {
  enum class Kind { None, Frame, EndOfFrame, Seconds, Realtime, Until, Child };
  Kind kind = Kind::None;
  double seconds = 0.0;   // relative, turned into `deadline` by the scheduler
  double deadline = 0.0;
  std::function<bool()> predicate;  // Until: resume when true
  std::uint64_t frame = 0;          // Frame: the frame the wait began in
};
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    detail::RoutineWait wait;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(NextFrame) {
      wait = {detail::RoutineWait::Kind::Frame, 0.0, 0.0, {}};
      return {};
    }
    std::suspend_always await_transform(WaitForEndOfFrame) {
      wait = {detail::RoutineWait::Kind::EndOfFrame, 0.0, 0.0, {}};
      return {};
    }
    std::suspend_always await_transform(WaitForSeconds w) {
      wait = {detail::RoutineWait::Kind::Seconds, w.seconds, 0.0, {}};
      return {};
    }
    std::suspend_always await_transform(WaitForSecondsRealtime w) {
      wait = {detail::RoutineWait::Kind::Realtime, w.seconds, 0.0, {}};
      return {};
    }
    // Tested at once; no suspension when already true.
    auto await_transform(WaitUntil w) { return PredicateAwaiter{this, std::move(w.predicate)}; }
    auto await_transform(WaitWhile w) {
      return PredicateAwaiter{this, [p = std::move(w.predicate)] { return !p(); }};
    }
    // Starts the child on this routine's host and waits until it has ended.
    std::suspend_always await_transform(Routine child);
    template <typename T>
    auto await_transform(Task<T> task) {
      struct Awaiter {
        promise_type* promise;
        Task<T> task;
        bool await_ready() const { return task.IsCompleted(); }
        void await_suspend(std::coroutine_handle<>) {
          auto state = task.state();
          promise->wait = {detail::RoutineWait::Kind::Until, 0.0, 0.0, [state] { return state->IsDone(); }};
        }
        T await_resume() {
          if constexpr (std::is_void_v<T>) task.Wait();
          else return task.Result();
        }
      };
      return Awaiter{this, std::move(task)};
    }

    struct PredicateAwaiter {
      promise_type* promise;
      std::function<bool()> predicate;
      bool await_ready() const { return predicate(); }
      void await_suspend(std::coroutine_handle<>) {
        promise->wait = {detail::RoutineWait::Kind::Until, 0.0, 0.0, std::move(predicate)};
      }
      void await_resume() const {}
    };
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  bool IsValid() const { return static_cast<bool>(handle_); }

 private:
  friend class RoutineScheduler;
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

// Runs routines for hosts identified by address. The runtime owns one and
// drives it; components reach it through StartRoutine.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  // Runs the routine up to its first wait; returns 0 if it ended there.
  RoutineId Start(const void* host, std::string hostName, Routine routine, double time, double realtime);
  // Safe from inside a routine (also the running one): it ends at its next wait.
  void Stop(RoutineId id);
  void StopAll(const void* host);
  bool IsRunning(RoutineId id) const;
  std::size_t Count() const;
  std::size_t CountFor(const void* host) const;

  // Marks the start of a frame, so a frame wait begun during this frame's
  // Update is not taken as over by this frame's RunFrame. Without it each
  // RunFrame counts as a frame of its own.
  void BeginFrame();
  // Resumes routines waiting for a frame, for time or for a predicate.
  void RunFrame(double time, double realtime);
  // Resumes routines waiting for the end of the frame.
  void RunEndOfFrame(double time, double realtime);
  // Destroys every routine.
  void Clear();

 private:
  friend struct Routine::promise_type;
  struct Entry {
    RoutineId id = 0;
    const void* host = nullptr;
    std::string hostName;
    std::coroutine_handle<Routine::promise_type> handle;
    bool running = false;
    bool finished = false;
  };
  void Resume(Entry& e, double time, double realtime);
  void Compact();
  Entry* Find(RoutineId id) const;

  std::vector<std::unique_ptr<Entry>> entries_;
  RoutineId lastId_ = 0;
  std::uint64_t frame_ = 0;
  bool frameBegun_ = false;
  int depth_ = 0;
  double time_ = 0.0;
  double realtime_ = 0.0;
  Entry* current_ = nullptr;
};

}  // namespace cv
