#pragma once
// One clock for the player model's timers: caches and requestors register
// once and are called, in registration order, on every fixed step of the
// scene runtime while the system is enabled. The session enables it only in
// the hangar with no loading overlay, so nothing ticks during a match.
// The list is kept while disabled and outlives sessions; the session clears
// it at its end. Main thread only; a runner must not register or remove
// runners from its own ExecuteOnTick.
#include <vector>

#include "platform/scene/component.h"

namespace cv {

class ITickRunner {
 public:
  virtual ~ITickRunner() = default;
  virtual void ExecuteOnTick() = 0;
};

class TickSystem final : public Component {
 public:
  // Runners are not owned: their owner removes them, or the session clears
  // the list, before they go away. A runner already registered is not added again.
  void AddRunner(ITickRunner* runner);
  void RemoveRunner(ITickRunner* runner);
  void ClearRunners() { runnersList_.clear(); }
  const std::vector<ITickRunner*>& Runners() const { return runnersList_; }

 protected:
  void FixedUpdate() override;

 private:
  std::vector<ITickRunner*> runnersList_;
};

}  // namespace cv
