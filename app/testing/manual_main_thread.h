#pragma once
// Stands in for the per-frame dispatcher in tests that run no frames: work
// posted to the main thread waits until the test runs it.
#include <functional>
#include <vector>

#include "shell/core/thread_dispatcher.h"

namespace cv {

class ManualMainThread final : public IThreadDispatcher {
 public:
  using IThreadDispatcher::Dispatch;
  ManualMainThread();
  ~ManualMainThread() override;

  void Dispatch(Action action) override { if (action) pending_.push_back(std::move(action)); }
  void DispatchAfter(float, Action action) override { Dispatch(std::move(action)); }

  std::size_t Pending() const { return pending_.size(); }
  // Runs what was posted so far (work posted meanwhile waits for the next
  // call); returns how many actions ran.
  std::size_t RunPending();

 private:
  std::vector<Action> pending_;
};

}  // namespace cv
