/*
 * Plays the main thread for tests by queueing dispatched work and running it when the test asks
 * for a frame. Dispatch and DispatchAfter only store actions under the mutex; RunFrame takes out
 * what is due and runs it on the calling thread, and Advance and PumpUntil drive it with the
 * manual clock.
 */
#include "chat/service/testing/test_main_thread.h"

#include <thread>

#include "platform/core/main_thread_queue.h"

namespace cv::chat_testing {

TestMainThread::TestMainThread() {
  ThreadDispatcher::ResetDefaultDispatcher();
  MainThreadQueue::Instance().SetMainThread(std::this_thread::get_id());
  if (auto* lazy = dynamic_cast<LazyDispatcher*>(ThreadDispatcher::defaultDispatcher())) lazy->SetDispatcher(this);
}

TestMainThread::~TestMainThread() { ThreadDispatcher::ResetDefaultDispatcher(); }

void TestMainThread::Dispatch(Action action) {
  if (!action) return;
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(action));
}

void TestMainThread::DispatchAfter(float seconds, Action action) {
  if (!action) return;
  std::lock_guard lock(mutex_);
  delayed_.push_back({now_ + seconds, std::move(action)});
}

void TestMainThread::RunFrame() {
  // Drained before the batch is taken, so work that these completions dispatch still runs in this
  // frame.
  MainThreadQueue::Instance().Drain();
  std::vector<Action> batch;
  {
    std::lock_guard lock(mutex_);
    batch = std::move(pending_);
    pending_.clear();
    for (auto it = delayed_.begin(); it != delayed_.end();) {
      // The slack absorbs rounding: ten steps of 0.1 add up to slightly less than 1.0, yet work
      // due at 1.0 must run.
      if (it->due <= now_ + 1e-9) {
        batch.push_back(std::move(it->action));
        it = delayed_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Run without the lock, since an action may itself call Dispatch, which takes it.
  for (auto& action : batch) action();
}

void TestMainThread::Advance(double seconds) {
  {
    std::lock_guard lock(mutex_);
    now_ += seconds;
  }
  RunFrame();
}

double TestMainThread::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

bool TestMainThread::PumpUntil(const std::function<bool()>& done, double stepSeconds,
                               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    Advance(stepSeconds);
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace cv::chat_testing
