/*
 * Gathers actions pushed from any thread and runs them in one batch per frame, followed by the
 * timers that have come due. Tick moves the clock first, so a batch action that calls Schedule
 * counts its delay from the current frame's time. New timers wait in starting_ until the due ones
 * have been picked out, which is what holds even a zero delay back to a later frame.
 */
#include "shell/core/dispatch_queue.h"

#include <exception>
#include <string>

#include "shell/core/thread_dispatcher.h"
#include "shell/log/logger.h"
#include "platform/core/console.h"

namespace cv {

void DispatchQueue::Push(Action action) {
  if (!action) return;
  std::lock_guard lock(lock_);
  actions_.push_back(std::move(action));
}

std::size_t DispatchQueue::Pending() const {
  std::lock_guard lock(lock_);
  return actions_.size();
}

std::size_t DispatchQueue::RunBatch() {
  {
    std::lock_guard lock(lock_);
    actionsCopy_.clear();
    actionsCopy_.swap(actions_);
  }
  // The lock is already released, so an action may call Push without deadlocking; what it adds
  // goes to actions_ and not to the list being walked.
  for (const auto& action : actionsCopy_) SafeInvoke(action);
  const std::size_t ran = actionsCopy_.size();
  actionsCopy_.clear();
  return ran;
}

void DispatchQueue::SafeInvoke(const Action& action) {
  try {
    action();
  } catch (...) {
    ReportDispatchedError(std::current_exception());
  }
}

void DispatchQueue::Schedule(float seconds, Action action) {
  if (!action) return;
  starting_.push_back({time_ + static_cast<double>(seconds), std::move(action)});
}

void DispatchQueue::Tick(double deltaTime) {
  time_ += deltaTime;
  RunBatch();
  // Due timers run in scheduling order; one that throws ends only itself.
  std::vector<Timer> due;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->due <= time_) {
      due.push_back(std::move(*it));
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& t : starting_) timers_.push_back(std::move(t));
  starting_.clear();
  // A timer scheduled by one of these actions has missed this frame's merge. The next Tick merges
  // it after its own scan, so it can first fire two frames from now.
  for (auto& t : due) {
    try {
      t.action();
    } catch (const std::exception& e) {
      Console::LogError("[FrameThreadDispatcher] Delayed action failed: " + ExceptionText(e));
    } catch (...) {
      // Anything else too: the other due actions must still run.
      Console::LogError("[FrameThreadDispatcher] Delayed action failed: unknown exception");
    }
  }
}

}  // namespace cv
