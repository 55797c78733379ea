/*
 * Turns clock ticks into calls of InputComponent::Flush on the same object, spaced by the tick of
 * the last flush instead of a count of events.
 */
#include "match/net/input_flush_system.h"

#include "match/net/net_time.h"

namespace cv {

void InputFlushSystem::Awake() { component_ = GetComponent<InputComponent>(); }

void InputFlushSystem::SetClock(Clock* clock) {
  clock_ = clock;
  if (isActiveAndEnabled()) Subscribe();
}

void InputFlushSystem::Subscribe() {
  tickSubscription_.Reset();
  if (clock_) tickSubscription_ = EventSubscription<std::int32_t>(clock_->OnTick, [this](std::int32_t d) { OnTick(d); });
}

void InputFlushSystem::OnEnable() { Subscribe(); }

void InputFlushSystem::OnTick(std::int32_t) {
  // lastTick starts at 0, so the first flush comes at tick 2.
  if (NetTime::tick - lastTick < FlushInterval) return;
  lastTick = NetTime::tick;
  if (InputComponent* input = component_.Get()) input->Flush();
}

}  // namespace cv
