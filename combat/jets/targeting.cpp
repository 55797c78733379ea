/*
 * Holds the pool of targets that can be locked and works out each jet's lock from its input. For
 * every snapshot the wanted id is looked up in the pool, made the current target and credited with
 * one tick, then dropped if it is too far away or too far off the nose. SetCurrentTarget keeps the
 * lock counts in step, so a change of lock has to go through it.
 */
#include "combat/jets/targeting.h"

#include <cmath>

#include "shell/log/logger.h"
#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "combat/weapons/missile_component.h"
#include "match/net/match_routes.h"
#include "platform/math/mathf.h"

namespace cv {

TargetablePool& TargetableComponent::Pool() {
  static TargetablePool pool;
  return pool;
}

void TargetableComponent::Awake() {
  health_ = GetComponent<HealthComponent>();
  name_ = GetComponent<NameComponent>();
  team_ = GetComponent<TeamComponent>();
  physics_ = RefBase(GetComponent<PhysicsComponent>());
}

HealthComponent* TargetableComponent::GetHealthComponent() const { return health_.Get(); }

PhysicsComponent* TargetableComponent::GetPhysicsComponent() const {
  return static_cast<PhysicsComponent*>(physics_.GetObject());
}

void TargetableComponent::OnEnable() {
  // The id must be set before enabling: one given later is not seen until the component is enabled
  // anew.
  if (id < 0) return;
  if (Pool().Contains(id)) {
    Logger::Error("[TargetableComponent] Target id {0} is already in use", id);
    return;
  }
  Pool().entries_.emplace_back(id, this);
  pooled_ = true;
}

void TargetableComponent::OnDisable() {
  if (!pooled_) return;
  auto& entries = Pool().entries_;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    // Matched by pointer, since id may have changed after the entry was made.
    if (it->second == this) {
      entries.erase(it);
      break;
    }
  }
  pooled_ = false;
}

MissileComponent* TargetableComponent::ClosestMissile() const {
  const Vector3 c = Position();
  MissileComponent* best = nullptr;
  float bestDistance = Mathf::Infinity;
  for (MissileComponent* m : missiles) {
    const float d = (m->transform()->position() - c).sqrMagnitude();
    if (d <= bestDistance) {
      best = m;
      bestDistance = d;
    }
  }
  return best;
}

void TargetableComponent::AddMissile(MissileComponent* m) {
  missiles.push_back(m);
  OnMissileAdded.Raise(m);
}

void TargetableComponent::RemoveMissile(MissileComponent* m) {
  for (auto it = missiles.begin(); it != missiles.end(); ++it) {
    if (*it == m) {
      missiles.erase(it);
      // Raised after the erase, so listeners find the missile gone, and followed by a return
      // because the iterator is no longer valid.
      OnMissileRemoved.Raise(m);
      return;
    }
  }
}

void TargetComponent::SetCurrentTarget(TargetableComponent* target) {
  TargetableComponent* old = currentTarget_.Get();
  // Snapshots repeat the same id tick after tick; without this exit the lock time would start over
  // each time.
  if (old == target) return;
  if (old) old->RemoveLock();
  if (target) target->AddLock();
  currentTarget_ = target;
  timeLocking = 0.0f;
}

void TargetComponent::SetNextTarget(TargetableComponent* target) {
  if (nextTarget_.Get() == target) return;
  nextTarget_ = target;
  timeUnlocking = 0.0f;
}

void JetTargetSystem::Awake() {
  inputComponent_ = GetComponent<InputComponent>();
  targetComponent_ = GetComponent<TargetComponent>();
}

void JetTargetSystem::SystemSetup() {
  if (jetWeaponData) {
    const JetMissileConfig& missile = jetWeaponData->Missile();
    // Tolerance comes off the cosine, not the angle: 30 degrees and 0.05 give 0.866 - 0.05 =
    // 0.816, a cone of about 35 degrees. A range of 1000 grows to 1050.
    minCos = std::cos(missile.Angle * Mathf::Deg2Rad) - tolerance;
    maxDistance = missile.Range * (1.0f + tolerance);
  }
  jetTransform = gameplayAircraftVisuals ? gameplayAircraftVisuals->GetJetTransform() : transform();
}

void JetTargetSystem::OnEnable() {
  snapshot_.Reset();
  if (InputComponent* input = inputComponent_.Get())
    snapshot_ = {input->OnSnapshot, [this](const InputComponent::Snapshot& s) { HandleInput(s); }};
}

void JetTargetSystem::HandleInput(const InputComponent::Snapshot& s) {
  TargetComponent* target = targetComponent_.Get();
  if (!target) return;
  TargetableComponent* t = TargetableComponent::Pool().Find(s.targetId);
  target->SetCurrentTarget(t);
  if (!t) return;
  // Added after SetCurrentTarget, which zeroes the time on a change, so a new target ends its
  // first snapshot with one tick and not zero.
  target->timeLocking += netcode::TickSeconds;
  Transform* node = jetTransform ? jetTransform.Get() : transform();
  const Vector3 d = t->Position() - node->position();
  if (d.magnitude() > maxDistance || Vector3::Dot(node->forward(), d.normalized()) < minCos)
    target->SetCurrentTarget(nullptr);
}

}  // namespace cv
