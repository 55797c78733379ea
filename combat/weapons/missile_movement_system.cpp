/*
 * Each clock tick runs from HandleTick through SimulateTick into MissileGuidance::Step, whose
 * result is written back to the transform and the missile's speed. Contacts arrive separately
 * through OnTriggerEnter, and both contact and expiry end in Collide. The hit flag limits damage
 * to one jet, and disposed limits the explosion to one.
 */
#include "combat/weapons/missile_movement_system.h"

#include "combat/health/health_component.h"
#include "combat/jets/jet_components.h"
#include "combat/jets/targeting.h"
#include "platform/scene/engine.h"

namespace cv {

void MissileMovementSystem::Awake() { missileComponent_ = GetComponent<MissileComponent>(); }

void MissileMovementSystem::SetClock(Clock* clock) {
  clock_ = clock;
  // While inactive only the pointer is stored; OnEnable subscribes later.
  if (isActiveAndEnabled()) Subscribe();
}

void MissileMovementSystem::OnEnable() {
  Subscribe();
  // Kept for as long as the missile exists (it is the missile's own event).
  if (!flareSubscribed_ && missileComponent_) {
    missileComponent_->OnFlare.Add([this] { HandleFlare(); });
    flareSubscribed_ = true;
  }
}

void MissileMovementSystem::Subscribe() {
  // The old subscription goes first, so a repeated call never steps the missile twice per tick,
  // and a null clock leaves it standing.
  tick_.Reset();
  if (clock_) tick_ = EventSubscription<std::int32_t>(clock_->OnTick, [this](std::int32_t d) { HandleTick(d); });
}

void MissileMovementSystem::HandleTick(std::int32_t deltaTick) {
  for (std::int32_t i = 0; i < deltaTick; ++i) SimulateTick();
}

void MissileMovementSystem::SimulateTick() {
  MissileComponent* missile = missileComponent_.Get();
  if (!missile) return;
  const Missile& c = missile->config;
  MissileGuidance::State state{transform()->position(), transform()->forward(), missile->speed, ticks};
  TargetableComponent* target = missile->Target();
  const Vector3 aim = target ? target->Position() : Vector3{};
  const MissileGuidance::Outcome outcome = MissileGuidance::Step(
      state, {c.AccelerationDelay, c.MissAngle, c.RotationDelay, c.TargetSpeed}, target ? &aim : nullptr);
  ticks = state.ticks;
  // Step returned before moving, so only the tick count is kept. Later ticks expire again, and
  // Collide ignores them.
  if (outcome == MissileGuidance::Outcome::Expired) {
    Collide();
    return;
  }
  missile->speed = state.speed;
  transform()->SetPositionAndRotation(state.position, Quaternion::LookRotation(state.forward));
  // Comes after the move, so OnMissed listeners see this tick's position. Miss clears the target,
  // so the following steps fly straight and cannot lose it again.
  if (outcome == MissileGuidance::Outcome::LostTarget) missile->Miss(false);
}

void MissileMovementSystem::HandleFlare() {
  MissileComponent* missile = missileComponent_.Get();
  TargetableComponent* target = missile ? missile->Target() : nullptr;
  if (!target || !flareData) return;
  // The flaring jet's own position, not its aim point.
  if (MissileGuidance::FlareDeflects(target->transform()->position(), transform()->position(),
                                     flareData->MaxDistance()))
    missile->Miss(true);
}

void MissileMovementSystem::OnTriggerEnter(ColliderComponent& other) {
  if (!enabled()) return;
  MissileComponent* missile = missileComponent_.Get();
  // A collider without a CollisionReference skips this block: the missile explodes there and deals
  // no damage.
  if (CollisionReference* reference = other.GetComponent<CollisionReference>()) {
    GameObject* owner = reference->owner.Get();
    GameObject* shooter = missile ? missile->Shooter.Get() : nullptr;
    // Returning here skips Collide too, so the missile flies on through its shooter.
    if (hit || owner == shooter) return;
    if (const HealthComponent* wreck = owner ? owner->GetComponent<HealthComponent>() : nullptr; wreck && wreck->IsDestroyed())
      return;  // a destroyed jet (or its echo) until it respawns
    if (missile) missile->Hit();
    hit = true;
    if (HealthComponent* health = owner ? owner->GetComponent<HealthComponent>() : nullptr) {
      // A missile whose shooter is gone is credited to nobody.
      const IdComponent* id = shooter ? shooter->GetComponent<IdComponent>() : nullptr;
      const DamageSource source{id ? id->jetIndex : -1, DamageType::Missile};
      const float damage = missile ? missile->config.Damage * missile->damageMultiplier : 0.0f;
      // The launch factor and the target's own factor multiply: damage 50 with factors 2 and 0.5
      // deals 50.
      health->DamageInternal(source, damage * health->damageMultiplier);
    }
  }
  Collide();
}

void MissileMovementSystem::Collide() {
  if (disposed) return;
  // The removal is delayed, so OnExploded listeners still find the missile and its transform.
  Destroy(gameObject(), RemoveDelay);
  if (MissileComponent* missile = missileComponent_.Get()) missile->Explode();
  disposed = true;
}

}  // namespace cv
