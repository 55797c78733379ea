#pragma once
// The per-frame queue that carries the framework library's callbacks, which
// arrive on the library's threads, to the main thread. A component kept
// across scene loads, one per process.
#include <functional>
#include <mutex>
#include <vector>

#include "platform/scene/component.h"

namespace cv {

class IQueueDispatcher {
 public:
  using Action = std::function<void()>;
  virtual ~IQueueDispatcher() = default;
  // Any thread.
  virtual void Dispatch(Action action) = 0;
};

class MainQueueDispatcher final : public Component, public IQueueDispatcher {
 public:
  // The process's one instance, made on first use on a new object (kept
  // across scene loads when asked).
  static MainQueueDispatcher* Create(bool dontDestroyOnLoad);

  void Dispatch(Action action) override;
  // Runs, in order, everything dispatched before the call; an action that
  // throws is logged and the next one runs. The component calls it every frame.
  std::size_t RunPending();

 protected:
  void Update() override { RunPending(); }
  void OnDestroy() override;

 private:
  std::mutex lock_;  // held only to append or to swap
  std::vector<Action> pending_;
  std::vector<Action> running_;
};

}  // namespace cv
