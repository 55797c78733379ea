/*
 * Holds the process-wide dispatcher and the buffering in front of the real one. Both dispatch
 * calls look at `dispatcher_` under the lock, then either append to a buffer or release the lock
 * and forward.
 */
#include "shell/core/thread_dispatcher.h"

#include <string>

#include "platform/core/console.h"
#include "shell/log/logger.h"

namespace cv {

namespace {
// Built on first use, so it is ready even for callers that run during static initialization.
std::unique_ptr<IThreadDispatcher>& DefaultSlot() {
  static std::unique_ptr<IThreadDispatcher> slot = std::make_unique<LazyDispatcher>();
  return slot;
}
}  // namespace

void ReportDispatchedError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Console::LogError("Exception occurred on dispatcher list: " + ExceptionText(e));
  } catch (...) {
    Console::LogError("Exception occurred on dispatcher list: unknown exception");
  }
}

IThreadDispatcher* ThreadDispatcher::defaultDispatcher() { return DefaultSlot().get(); }

// Destroys the old dispatcher with whatever it still buffers; pointers obtained from
// defaultDispatcher() earlier must not be used afterwards.
void ThreadDispatcher::ResetDefaultDispatcher() { DefaultSlot() = std::make_unique<LazyDispatcher>(); }

void LazyDispatcher::Dispatch(Action action) {
  IThreadDispatcher* real;
  {
    std::lock_guard lock(mutex_);
    real = dispatcher_;
    if (!real) {
      actions_.push_back(std::move(action));
      return;
    }
  }
  // Forwarded outside the lock, so an action that runs at once may dispatch again without locking
  // `mutex_` twice.
  real->Dispatch(std::move(action));
}

void LazyDispatcher::DispatchAfter(float seconds, Action action) {
  IThreadDispatcher* real;
  {
    std::lock_guard lock(mutex_);
    real = dispatcher_;
    if (!real) {
      delayedActions_.emplace_back(seconds, std::move(action));
      return;
    }
  }
  real->DispatchAfter(seconds, std::move(action));
}

// Setting and handing over in one critical section: whoever sees the real
// dispatcher set dispatches after everything buffered.
void LazyDispatcher::SetDispatcher(IThreadDispatcher* dispatcher) {
  std::lock_guard lock(mutex_);
  dispatcher_ = dispatcher;
  TriggerEarlyActions();
}

void LazyDispatcher::DetachDispatcher(IThreadDispatcher* dispatcher) {
  std::lock_guard lock(mutex_);
  // A dispatcher that was already replaced must not detach its successor.
  if (dispatcher_ == dispatcher) dispatcher_ = nullptr;
}

// The caller holds `mutex_`, so the real dispatcher must not call back into this object while
// taking over the buffers.
void LazyDispatcher::TriggerEarlyActions() {
  if (!dispatcher_) return;
  for (auto& action : actions_) dispatcher_->Dispatch(std::move(action));
  for (auto& [seconds, action] : delayedActions_) dispatcher_->DispatchAfter(seconds, std::move(action));
  actions_.clear();
  delayedActions_.clear();
}

}  // namespace cv
