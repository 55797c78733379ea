/*
 * Routes the default dispatcher to a queue that a test drains by hand, from construction until
 * destruction.
 */
#include "app/testing/manual_main_thread.h"

namespace cv {

ManualMainThread::ManualMainThread() {
  ThreadDispatcher::ResetDefaultDispatcher();
  if (auto* lazy = dynamic_cast<LazyDispatcher*>(ThreadDispatcher::defaultDispatcher())) lazy->SetDispatcher(this);
}

ManualMainThread::~ManualMainThread() { ThreadDispatcher::ResetDefaultDispatcher(); }

std::size_t ManualMainThread::RunPending() {
  // Moved out first, so an action that posts more work grows pending_ and not the vector being
  // iterated.
  auto batch = std::move(pending_);
  pending_.clear();
  for (auto& action : batch) action();
  return batch.size();
}

}  // namespace cv
