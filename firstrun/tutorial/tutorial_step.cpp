/*
 * Ties a step's delayed callbacks to its lifetime and its attempt counter.
 */
#include "firstrun/tutorial/tutorial_step.h"

namespace cv {

void TutorialStep::DelayForThisAttempt(std::function<void()> callback, float delay) {
  if (!tutorialController || !callback) return;
  const std::uint64_t attempt = attempt_;
  tutorialController->DelayCallback(
      [this, attempt, alive = std::weak_ptr<bool>(alive_), callback = std::move(callback)] {
        // alive is tested first, because attempt_ can't be read once the step is gone.
        if (alive.expired() || attempt_ != attempt) return;
        callback();
      },
      delay);
}

}  // namespace cv
