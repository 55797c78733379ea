/*
 * Turns the loss of health into the loss of a ship. A part hears its HealthComponent's destruction
 * and passes it on with its index; the ship counts its living parts down and, at the last one,
 * starts sinking, which Update carries through until the object is destroyed. Apart from that
 * chain, ConvoyPartSystemsController sets up the jet systems mounted on a convoy part.
 */
#include "combat/convoy/ship.h"

#include <algorithm>

#include "shell/log/logger.h"
#include "platform/scene/time.h"

namespace cv {

// ---- ShipPart ----

void ShipPart::Awake() {
  targetable_ = GetComponent<TargetableComponent>();
  if (!healthComponent) healthComponent = GetComponent<HealthComponent>();
}

// Runs from OnEnable and again from Start, when a health component assigned after the part was
// added can be found. The reset keeps it to one subscription.
void ShipPart::Subscribe() {
  destroyed_.Reset();
  if (HealthComponent* h = healthComponent.Get(); h && isActiveAndEnabled())
    destroyed_ = EventSubscription<const DamageSource&>(h->OnDestroyed, [this](const DamageSource& s) { HandleDestroyed(s); });
}

void ShipPart::SetHealth(float health) {
  if (HealthComponent* h = healthComponent.Get()) h->Initialize(health, 1);
}

void ShipPart::HandleDestroyed(const DamageSource& source) {
  // The part stops being a target and shows its wreck before the event goes out, so listeners find
  // it in its final state.
  if (TargetableComponent* t = targetable_.Get()) t->SetEnabled(false);
  if (GameObject* wreck = aftermath.Get()) wreck->SetActive(true);
  OnDestroyed.Raise(index, source);
}

// ---- Ship ----

void Ship::Initialize(float partHealth) {
  for (const Ref<ShipPart>& part : parts)
    if (ShipPart* p = part.Get()) p->SetHealth(partHealth);
}

void Ship::Start() {
  const std::int32_t count = data ? data->PartCount() : static_cast<std::int32_t>(parts.size());
  // With four parts, a PartCount of 3 leaves the fourth untouched, while 5 is logged as an error
  // and brings only four into play. Without data, all parts are in play.
  const std::int32_t inPlay = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(parts.size()));
  if (count > inPlay) Logger::Error("[Ship] PartCount {0} exceeds the {1} parts of {2}", count, inPlay, name());
  for (std::int32_t i = 0; i < inPlay; ++i)
    if (ShipPart* p = parts[static_cast<std::size_t>(i)].Get()) p->gameObject()->SetActive(true);
  AlivePartCount = inPlay;
  Subscribe();
}

void Ship::Subscribe() {
  partSubscriptions_.clear();
  if (!isActiveAndEnabled()) return;
  for (const Ref<ShipPart>& part : parts) {
    ShipPart* p = part.Get();
    if (!p) continue;
    partSubscriptions_.push_back(std::make_unique<EventSubscription<std::int32_t, const DamageSource&>>(
        p->OnDestroyed, [this](std::int32_t index, const DamageSource& source) { HandlePartDestroyed(index, source); }));
  }
}

void Ship::HandlePartDestroyed(std::int32_t /*index*/, const DamageSource& source) {
  OnPartDestroyed.Raise(source);
  // Read before the decrement, so only the fall from 1 to 0 sinks the ship. Listeners of
  // OnPartDestroyed above still see the old count: 3 when the first of three parts falls.
  const bool last = AlivePartCount == 1;
  --AlivePartCount;
  if (!last) return;
  if (Component* radar = radarEntity.Get()) radar->SetEnabled(false);
  if (TargetableComponent* t = targetableComponent.Get()) t->SetEnabled(false);
  // The path must stop here, or its next tick would put the ship back on the route while it sinks.
  if (FollowPath* f = followPath.Get()) f->SetEnabled(false);
  sinking_ = true;
  sinkElapsed_ = 0.0f;
  sinkFrom_ = transform()->position();
  OnDestroyed.Raise(source);
}

// The sinking eases out (quadratic), like a default tween.
void Ship::Update() {
  if (!sinking_) return;
  // Capped at the duration, so the last frame lands on the full depth however long it was.
  sinkElapsed_ = std::min(sinkElapsed_ + Time::deltaTime(), SinkDuration);
  const float t = sinkElapsed_ / SinkDuration;
  // Fast at first, then slower: after 5 of 10 seconds t is 0.5 and eased 0.75, so the ship is
  // already 22.5 of its 30 units down.
  const float eased = t * (2.0f - t);
  transform()->SetPosition(sinkFrom_ + Vector3::down() * (SinkDepth * eased));
  if (sinkElapsed_ >= SinkDuration) {
    sinking_ = false;
    Destroy(gameObject());
  }
}

// ---- ConvoyPartSystemsController ----

void ConvoyPartSystemsController::Setup(std::shared_ptr<GameplayJetData> gameplayJetData) {
  // The systems receive a plain pointer to this object, so the controller owns it and builds it
  // before the loop.
  visuals_ = std::make_unique<ConvoyPartVisuals>(collisionReference.Get(), transform());
  jetSystems = gameObject()->GetComponents<JetSystem>();
  for (JetSystem* system : jetSystems) {
    // Each system is initialised and set up before the next one's turn, so a SystemSetup cannot
    // count on later systems being initialised.
    system->Initialize(visuals_.get(), gameplayJetData);
    system->SystemSetup();
  }
  initialized = true;
}

}  // namespace cv
