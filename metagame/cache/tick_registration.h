#pragma once
// A cache's place in the tick system: taken when the cache is made, given
// back when it goes, unless the tick system went first.
#include "app/model/tick_system.h"
#include "platform/scene/object.h"

namespace cv {

class TickRegistration {
 public:
  // No tick system (tests, tools): the runner is ticked by hand.
  TickRegistration(TickSystem* tickSystem, ITickRunner* runner) : tickSystem_(tickSystem), runner_(runner) {
    if (tickSystem_) tickSystem_->AddRunner(runner_);
  }
  ~TickRegistration() {
    if (tickSystem_) tickSystem_->RemoveRunner(runner_);
  }
  TickRegistration(const TickRegistration&) = delete;
  TickRegistration& operator=(const TickRegistration&) = delete;

  TickSystem* System() const { return tickSystem_; }

 private:
  Ref<TickSystem> tickSystem_;
  ITickRunner* runner_;
};

}  // namespace cv
