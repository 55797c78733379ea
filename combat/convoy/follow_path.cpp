/*
 * Moves an object along its path each time the clock ticks and raises OnArrive once when the
 * starting ETA has passed. Position comes from the total tick count, not from adding up small
 * moves, so no error builds up.
 */
#include "combat/convoy/follow_path.h"

#include <algorithm>

namespace cv {

float FollowPath::Eta() const {
  const float startingEta = shipData ? shipData->StartingEta() : 0.0f;
  return std::max(0.0f, startingEta - ElapsedTime());
}

// Both OnEnable and Start call this. Dropping the old subscription first keeps a tick from being
// counted twice.
void FollowPath::Subscribe() {
  tick_.Reset();
  if (isActiveAndEnabled() && clock)
    tick_ = EventSubscription<std::int32_t>(clock->OnTick, [this](std::int32_t d) { OnTick(d); });
}

void FollowPath::OnTick(std::int32_t deltaTick) {
  elapsedTicks += deltaTick;
  if (done) return;
  const float startingEta = shipData ? shipData->StartingEta() : 0.0f;
  const float elapsed = static_cast<float>(elapsedTicks) * Clock::DeltaTime;
  // A route with no time to sail is at its end at once.
  const float t = startingEta > 0.0f ? elapsed / startingEta : 1.0f;
  if (path) {
    transform()->SetPosition(path->GetPointAtTime(t));
    transform()->SetRotation(path->GetRotationAtTime(t));
  }
  if (elapsed >= startingEta) {
    // Set before the event, so listeners already see the voyage as finished and a tick raised from
    // one of them cannot announce it again.
    done = true;
    OnArrive.Raise();
  }
}

}  // namespace cv
