#include "platform/core/main_thread_queue.h"

#include <string>

#include "platform/core/console.h"

namespace cv {

namespace {
// Dynamic initialisation runs on the thread that runs main(); the queue may be
// made later on a worker (one that posts first), so it must not take its own
// thread for the main one.
const std::thread::id gProcessMainThread = std::this_thread::get_id();
}  // namespace

MainThreadQueue& MainThreadQueue::Instance() {
  // Never destroyed: threads that cannot be joined (host lookups) may still
  // post while the process exits, after every static has gone.
  static MainThreadQueue* const queue = new MainThreadQueue;
  return *queue;
}

MainThreadQueue::MainThreadQueue()
    : mainThread_(gProcessMainThread != std::thread::id{} ? gProcessMainThread : std::this_thread::get_id()) {}

void MainThreadQueue::Post(Work work) {
  if (!work) return;
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(work));
}

std::size_t MainThreadQueue::Drain() {
  {
    std::lock_guard lock(mutex_);
    running_.swap(pending_);
  }
  std::size_t ran = 0;
  for (auto& work : running_) {
    try {
      work();
    } catch (const std::exception& e) {
      ErrorHandler handler;
      {
        std::lock_guard lock(mutex_);
        handler = onError_;
      }
      if (handler) handler(e);
      else Console::LogError(std::string("[MainThreadQueue] ") + e.what());
    }
    ++ran;
  }
  running_.clear();
  return ran;
}

std::size_t MainThreadQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

void MainThreadQueue::SetMainThread(std::thread::id id) {
  std::lock_guard lock(mutex_);
  mainThread_ = id;
}

bool MainThreadQueue::IsMainThread() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == mainThread_;
}

void MainThreadQueue::SetErrorHandler(ErrorHandler handler) {
  std::lock_guard lock(mutex_);
  onError_ = std::move(handler);
}

}  // namespace cv
