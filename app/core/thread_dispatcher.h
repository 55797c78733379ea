#pragma once
// Work handed from any thread to the main thread. `MainThreadDispatcher` is
// the static entry; behind it stands `ThreadDispatcher::defaultDispatcher`, a
// LazyDispatcher that buffers work until the per-frame dispatcher exists and
// then forwards everything to it.
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace cv {

class IThreadDispatcher {
 public:
  using Action = std::function<void()>;
  virtual ~IThreadDispatcher() = default;
  virtual void Dispatch(Action action) = 0;
  virtual void DispatchAfter(float seconds, Action action) = 0;
};

class LazyDispatcher final : public IThreadDispatcher {
 public:
  void Dispatch(Action action) override;
  void DispatchAfter(float seconds, Action action) override;
  // Stores the real dispatcher and hands it everything buffered so far:
  // immediate actions first, then delayed ones, each in arrival order.
  void SetDispatcher(IThreadDispatcher* dispatcher);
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
  static void DispatchAfter(float seconds, IThreadDispatcher::Action action) {
    defaultDispatcher()->DispatchAfter(seconds, std::move(action));
  }
};

}  // namespace cv
