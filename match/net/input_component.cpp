/*
 * Keeps a jet's input on two timelines and plays them back as the clock advances. Flush and Push
 * fill the snapshots, the action methods put closures on the events, and OnTick merges both in
 * tick order. Replay is the one way a snapshot reaches the listeners, and Rollback shares it.
 * NetTime::tick must already hold the new tick when the clock raises its event, as OnTick works
 * back from it.
 */
#include "match/net/input_component.h"

#include <cmath>

#include "shell/settings/settings.h"
#include "match/net/net_time.h"

namespace cv {

namespace {
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
float ClampTo(float v, float lo, float hi) {
  // Must come first: NaN fails both comparisons below and would pass through unchanged. Infinities
  // become 0 too, not the nearer bound.
  v = Finite(v);
  return v < lo ? lo : (v > hi ? hi : v);
}
}  // namespace

InputComponent::Snapshot InputComponent::Snapshot::Clamped() const {
  Snapshot s = *this;
  // Compared as a number, since a value cast from outside may match no enumerator.
  const auto scheme = static_cast<std::int32_t>(inputScheme);
  if (scheme < static_cast<std::int32_t>(InputScheme::Disabled) || scheme > static_cast<std::int32_t>(InputScheme::Hybrid))
    s.inputScheme = InputScheme::Disabled;
  s.rotation = {ClampTo(rotation.x, -1.0f, 1.0f), ClampTo(rotation.y, -1.0f, 1.0f), ClampTo(rotation.z, -1.0f, 1.0f)};
  s.steerDirection = {ClampTo(steerDirection.x, -1.0f, 1.0f), ClampTo(steerDirection.y, -1.0f, 1.0f)};
  s.propulsion = ClampTo(propulsion, 0.0f, 1.0f);
  s.targetPosition = {Finite(targetPosition.x), Finite(targetPosition.y), Finite(targetPosition.z)};
  return s;
}

// Copies keep the authored values only: history, schedule and subscriptions
// belong to the live jet.
InputComponent::InputComponent(const InputComponent& other)
    : Component(other), buffer(other.buffer), rollbackLimit(other.rollbackLimit), clock_(other.clock_) {}

// While disabled this only stores the clock; OnEnable subscribes later.
void InputComponent::SetClock(Clock* clock) {
  clock_ = clock;
  if (isActiveAndEnabled()) Subscribe();
}

void InputComponent::Subscribe() {
  // Drops the old subscription first, so a repeated call or a new clock never leaves two handlers.
  tickSubscription_.Reset();
  if (clock_) tickSubscription_ = EventSubscription<std::int32_t>(clock_->OnTick, [this](std::int32_t d) { OnTick(d); });
}

void InputComponent::Start() { buffer.invertAxisY = Settings::InvertYAxis; }
void InputComponent::OnEnable() { Subscribe(); }
void InputComponent::OnDisable() { tickSubscription_.Reset(); }

void InputComponent::Flush() {
  // Whoever wrote the buffer (controls, computer pilot), the flight model
  // only ever sees values in range.
  const Snapshot copy = buffer.Clamped();
  snapshots.Add(NetTime::tick + LocalDelay, copy);
  OnFlush.Raise(copy);
}

// Stores the snapshot as given, unclamped. One for a tick already replayed reaches the listeners
// only through Rollback or by still being in force later.
void InputComponent::Push(std::int32_t tick, const Snapshot& snapshot) { snapshots.Add(tick, snapshot); }

void InputComponent::Rollback(std::int32_t tick) { Replay(tick, NetTime::tick); }

// Covers from up to but not including to. OnLateSnapshot follows once the OnSnapshot handlers of
// that tick are done.
void InputComponent::Replay(std::int32_t from, std::int32_t to) {
  if (from >= to) return;
  snapshots.Simulate(from, to, [this](const Snapshot& s) {
    OnSnapshot.Raise(s);
    OnLateSnapshot.Raise();
  });
}

void InputComponent::OnTick(std::int32_t deltaTick) {
  const std::int32_t n = NetTime::tick;
  const std::int32_t p = n - deltaTick;
  // The due actions are taken out first: an action may schedule others, and
  // the timeline must not change under an enumeration.
  due_.clear();
  // The end n + 1 takes in actions due at n itself, ahead of the replay of n in the next event.
  // From 10 to 13 with a flare at 12: replay 10 and 11, flare, replay 12.
  for (const auto& point : events.GetRange(p, n + 1)) due_.push_back(point);
  events.RemoveBefore(n + 1);
  std::int32_t t0 = p;
  for (auto& action : due_) {
    Replay(t0, action.tick);
    if (action.data) action.data();
    // Never moves back, so no tick is replayed twice.
    t0 = action.tick > t0 ? action.tick : t0;
  }
  due_.clear();
  if (t0 < n) Replay(t0, n);
  snapshots.Prune(n - rollbackLimit);
}

void InputComponent::ShootMissile(std::int32_t slotIndex) {
  const std::int32_t shot = shootMissileCount++;
  ShootMissile(slotIndex, shot, NetTime::tick + LocalDelay, 0);
  OnShootMissilePushed.Raise(slotIndex, shot);
}

void InputComponent::ShootMissile(std::int32_t slotIndex, std::int32_t shotIndex, std::int32_t tick, std::int32_t rush) {
  events.Add(tick, [this, slotIndex, shotIndex, tick, rush] { OnShootMissile.Raise(slotIndex, shotIndex, tick, rush); });
}

// Takes effect at once, without LocalDelay, and before the sender is told.
void InputComponent::AutoDestruct() {
  OnAutoDestruct.Raise();
  OnAutoDestructPushed.Raise();
}

void InputComponent::AutoDestruct(std::int32_t tick) {
  events.Add(tick, [this] { OnAutoDestruct.Raise(); });
}

void InputComponent::UseFlare() {
  UseFlare(NetTime::tick + LocalDelay);
  OnUseFlarePushed.Raise();
}

void InputComponent::UseFlare(std::int32_t tick) {
  events.Add(tick, [this] { OnUseFlare.Raise(); });
}

void InputComponent::UseEnhancement(const std::string& enhancementId) {
  UseEnhancement(enhancementId, NetTime::tick + LocalDelay);
  OnUseEnhancementPushed.Raise(enhancementId);
}

void InputComponent::UseEnhancement(const std::string& enhancementId, std::int32_t tick) {
  // The id is captured by value, as the caller's string may be gone when the action runs.
  events.Add(tick, [this, enhancementId] { OnUseEnhancement.Raise(enhancementId); });
}

}  // namespace cv
