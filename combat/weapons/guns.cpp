/*
 * Aims and fires the jets' guns and flies the bullets. The auto-aim pass scans the pool of targets
 * and writes a missile target id, an aim point and a trigger state into the input buffer. The gun
 * takes its aim point and trigger from input snapshots, turns elapsed time into bullets, and hands
 * every bullet its shooter, damage multiplier and clock. From then on the bullet advances on clock
 * ticks until it expires or a trigger contact deals damage and disposes of it. A bullet's data
 * must be filled in before its movement component is enabled, because contacts are ignored while
 * that is disabled.
 */
#include "combat/weapons/guns.h"

#include <cmath>
#include <cstring>

#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "shell/audio/audio_manager.h"
#include "match/net/match_routes.h"
#include "platform/math/mathf.h"
#include "platform/scene/templates.h"
#include "platform/scene/time.h"

namespace cv {

// --- AutoShootSystem ---------------------------------------------------------

void AutoShootSystem::Awake() {
  inputComponent_ = GetComponent<InputComponent>();
  targetComponent_ = GetComponent<TargetComponent>();
  teamComponent_ = GetComponent<TeamComponent>();
}

// Stores the aiming cones as cosines, so the target loop can compare dot products without an arc
// cosine per target. A larger dot means a smaller angle: a cone of 60 degrees gives 0.5, and a
// target passes with a dot above that.
void AutoShootSystem::SystemSetup() {
  jetTransform = gameplayAircraftVisuals ? gameplayAircraftVisuals->GetJetTransform() : transform();
  if (jetWeaponData) {
    minMachineGunCos = std::cos(jetWeaponData->MachineGun().Angle * Mathf::Deg2Rad);
    minMissileCos = std::cos(jetWeaponData->Missile().Angle * Mathf::Deg2Rad);
  }
}

bool AutoShootSystem::IsEnemy(const TargetableComponent& t) const {
  const TeamComponent* theirs = t.GetTeamComponent();
  const Team own = teamComponent_ ? teamComponent_->team : Team::None;
  // A missing team counts as Team::None on both sides, so two objects without a team are not
  // enemies.
  return (theirs ? theirs->team : Team::None) != own && t.showReticle;
}

// The result refers to a member list that the next call clears and refills, so copy it if it must
// outlast that.
const std::vector<TargetableComponent*>& AutoShootSystem::VisibleTargets() const {
  visibleTargets_.clear();
  for (const auto& [id, t] : TargetableComponent::Pool())
    if (IsEnemy(*t)) visibleTargets_.push_back(t);
  return visibleTargets_;
}

// Solves for the time at which a bullet fired now meets a target that keeps its velocity, taking
// the positive root of a quadratic. With distance 100, bullet speed 50, target speed 30 and the
// target crossing at right angles, c is 0, k is 1600 and the root is 40, so the lead is 100 * 30 /
// 1600 * 40 = 75. Both then need 2.5 seconds: the bullet covers 125, the hypotenuse of 100 and 75.
Vector3 AutoShootSystem::GetLeadingPosition(const TargetableComponent& t) const {
  const Vector3 target = t.Position();
  const PhysicsComponent* physics = t.GetPhysicsComponent();
  if (!physics || !bulletData) return target;
  const Vector3 p = Node()->position();
  const float d = (target - p).magnitude();
  const Vector3 v = physics->velocity;
  const float vt = v.magnitude();
  const float vb = bulletData->BulletVelocity();
  // c is 1 when the target flies straight at the shooter and -1 when it flies straight away.
  const float c = Vector3::Dot(v.normalized(), -(target - p).normalized());
  const float k = vb * vb - vt * vt;
  return target + v.normalized() * (d * vt / k * (std::sqrt(k + c * (vt * vt * c)) - vt * c));
}

bool AutoShootSystem::CanShootMachineGun(const TargetableComponent& t) const {
  if (!IsEnemy(t) || !jetWeaponData) return false;
  const Transform* node = Node();
  const Vector3 d = t.Position() - node->position();
  return Vector3::Dot(node->forward(), d.normalized()) > minMachineGunCos &&
         d.magnitude() < jetWeaponData->MachineGun().MaxDistance;
}

void AutoShootSystem::SystemUpdate() {
  InputComponent* input = inputComponent_.Get();
  TargetComponent* target = targetComponent_.Get();
  if (!input || !target || !jetWeaponData) return;
  const JetMachineGunConfig& gun = jetWeaponData->MachineGun();
  const JetMissileConfig& missile = jetWeaponData->Missile();
  const Transform* node = Node();
  const Vector3 p = node->position();
  const Vector3 f = node->forward();

  TargetableComponent* bestMissile = nullptr;
  float bestMissileDot = -1.0f;
  bool hasGunPoint = false;
  Vector3 gunPoint;
  float bestGunDot = -1.0f;
  bool currentStillValid = false;

  // IsEnemy with the own team read once, not once per target.
  const Team own = teamComponent_ ? teamComponent_->team : Team::None;
  for (const auto& [id, t] : TargetableComponent::Pool()) {
    if (!t->showReticle) continue;
    const TeamComponent* theirs = t->GetTeamComponent();
    if ((theirs ? theirs->team : Team::None) == own) continue;
    const Vector3 d = t->Position() - p;
    const float distance = d.magnitude();
    // Most targets are out of both ranges: no direction for them.
    const bool inMissileRange = distance < missile.Range, inGunRange = distance < gun.MaxDistance;
    if (!inMissileRange && !inGunRange) continue;
    const float dot = Vector3::Dot(f, d.normalized());
    if (dot > minMissileCos && inMissileRange) {
      // The present missile target stays valid while it is in cone and range, even if another lies
      // closer to the nose.
      if (t->id == input->buffer.targetId) currentStillValid = true;
      if (dot > bestMissileDot) {
        bestMissile = t;
        bestMissileDot = dot;
      }
    }
    if (dot > minMachineGunCos && inGunRange) {
      const Vector3 lead = GetLeadingPosition(*t);
      const Vector3 toLead = lead - p;
      const Vector3 side = Vector3::Cross(Vector3::up(), toLead);
      // The sphere grows with the lead distance but keeps a minimum, so a target that needs no
      // lead can still be hit. With a lead of 75 and a multiplier of 1, the radius is 75; seen
      // from 125 away, the edge dot is about 0.86, so the nose may be some 31 degrees off.
      const float r = Mathf::Max((lead - t->Position()).magnitude(), gun.TargetSphereMinRadius) *
                      gun.TargetSphereRadiusMultiplier;
      const Vector3 edge = lead + side.normalized() * r;
      const float leadDot = Vector3::Dot(f, toLead.normalized());
      const float edgeDot = Vector3::Dot((edge - p).normalized(), toLead.normalized());
      // The nose lies inside the aiming sphere around the lead point.
      if (leadDot > bestGunDot && leadDot > edgeDot) {
        gunPoint = lead;
        hasGunPoint = true;
        bestGunDot = leadDot;
      }
    }
  }

  // Clearing a lost target here makes the test at the end pick a replacement in the same update,
  // without waiting for TimeToChangeTarget.
  if (!currentStillValid) input->buffer.targetId = -1;

  if (target->disableMachineGun) {
    input->buffer.shooting = false;
  } else if (hasGunPoint) {
    // Blends from the point straight ahead, at the lead point's distance, towards the lead point:
    // a factor of 0 leaves the aim on the nose, 1 puts it on the lead.
    input->buffer.targetPosition = Vector3::Lerp(p + f * (gunPoint - p).magnitude(), gunPoint, gun.AutoAimFactor);
    input->buffer.shooting = true;
  } else {
    input->buffer.shooting = false;
  }

  target->SetNextTarget(bestMissile);
  if (!bestMissile) {
    input->buffer.targetId = -1;
    return;
  }
  target->timeUnlocking += Time::deltaTime();
  if (target->timeUnlocking > missile.TimeToChangeTarget || input->buffer.targetId < 0)
    input->buffer.targetId = bestMissile->id;
}

// --- BulletMovementSystem ----------------------------------------------------

void BulletMovementSystem::Awake() {
  sphereCollider_ = GetComponent<SphereCollider>();
  bulletComponent_ = GetComponent<BulletComponent>();
  // Hundreds fly at once and each moves on every tick here, which tells its
  // collider: the physics' walk over every collider need not look at them.
  if (SphereCollider* sphere = sphereCollider_.Get()) sphere->SetPosedByOwner(true);
}

void BulletMovementSystem::Start() {
  // The bullet template already made it this size: giving the same radius
  // again would only build the same shape again.
  SphereCollider* sphere = sphereCollider_.Get();
  // A null collider means no shape exists yet, so the radius is set even when it already matches.
  if (sphere && data && (sphere->radius() != data->BulletColliderRadius() || sphere->collider() == nullptr))
    sphere->SetRadius(data->BulletColliderRadius());
}

void BulletMovementSystem::SetClock(Clock* clock) {
  clock_ = clock;
  if (isActiveAndEnabled()) OnEnable();
}

void BulletMovementSystem::OnEnable() {
  // Dropping the old subscription first keeps a clock change or a second enable from moving the
  // bullet twice per tick.
  tick_.Reset();
  if (clock_) tick_ = {clock_->OnTick, [this](std::int32_t d) { HandleTick(d); }};
}

void BulletMovementSystem::HandleTick(std::int32_t deltaTick) {
  ticks += deltaTick;
  // One step may span several ticks and jump past the limit, hence the >=. The test comes before
  // the move, so an expiring bullet does not advance again.
  if (ticks >= ExpirationTick) {
    tick_.Reset();
    gameObject()->SetActive(false);
    Destroy(gameObject());
    return;
  }
  const float velocity = data ? data->BulletVelocity() : 0.0f;
  Transform* t = transform();
  // A bullet keeps its heading: its forward is worked out again only when its
  // rotation changes, bit for bit.
  const Quaternion rotation = t->rotation();
  if (!headingKnown_ || std::memcmp(&rotation, &headingRotation_, sizeof rotation) != 0) {
    heading_ = rotation * Vector3::forward();
    headingRotation_ = rotation;
    headingKnown_ = true;
  }
  t->SetPosition(t->position() + heading_ * (velocity * static_cast<float>(deltaTick) * netcode::TickSeconds));
  // Awake took this collider out of the physics walk, so without this call physics would not learn
  // of the new position.
  if (SphereCollider* sphere = sphereCollider_.Get()) sphere->PoseChanged();
}

void BulletMovementSystem::Collide() {
  if (disposed) return;
  AudioManager::PlaySound("play_sfx_ph_hit", gameObject());
  Destroy(gameObject(), RemoveDelayAfterHit);
  disposed = true;
}

void BulletMovementSystem::OnTriggerEnter(ColliderComponent& other) {
  if (!enabled()) return;
  BulletComponent* bullet = bulletComponent_.Get();
  const bool echo = bullet && bullet->echo;
  // Echo bullets and ordinary ones collide with different layers; a contact outside the mask
  // leaves the bullet flying.
  if (!LayerMask(echo ? echoMask : defaultMask).Contains(other.gameObject()->layer())) return;
  if (CollisionReference* reference = other.GetComponent<CollisionReference>()) {
    GameObject* owner = reference->owner.Get();
    GameObject* shooter = bullet ? bullet->shooter.Get() : nullptr;
    // A bullet damages at most one owner and passes through its own shooter. Colliders without a
    // CollisionReference skip this block and simply stop the bullet.
    if (hit || owner == shooter) return;
    if (const HealthComponent* wreck = owner ? owner->GetComponent<HealthComponent>() : nullptr; wreck && wreck->IsDestroyed())
      return;  // a destroyed jet (or its echo) until it respawns
    if (bullet) bullet->Hit();
    hit = true;
    if (HealthComponent* health = owner ? owner->GetComponent<HealthComponent>() : nullptr) {
      const IdComponent* id = shooter ? shooter->GetComponent<IdComponent>() : nullptr;
      const DamageSource source{id ? id->jetIndex : -1, DamageType::MachineGun};
      const float damage = data ? data->BulletDamage() : 0.0f;
      // The three factors multiply: base damage 10, a shooter's 1.5 and a victim's 0.5 give 7.5.
      health->DamageInternal(source, damage * (bullet ? bullet->damageMultiplier : 1.0f) * health->damageMultiplier);
    }
  }
  Collide();
}

// --- MachineGunSystem --------------------------------------------------------

void MachineGunSystem::Awake() {
  inputComponent_ = GetComponent<InputComponent>();
  machineGunComponent_ = GetComponent<MachineGunComponent>();
}

void MachineGunSystem::OnEnable() {
  snapshot_.Reset();
  if (InputComponent* input = inputComponent_.Get())
    snapshot_ = {input->OnSnapshot, [this](const InputComponent::Snapshot& s) { HandleInput(s); }};
}

void MachineGunSystem::OnDisable() {
  snapshot_.Reset();
  // Ends the looping sound, which would otherwise play on after the gun is disabled.
  SetShooting(false);
}

void MachineGunSystem::HandleInput(const InputComponent::Snapshot& s) {
  if (MachineGunComponent* gun = machineGunComponent_.Get()) {
    gun->targetPosition = s.targetPosition;
    gun->shooting = s.shooting;
  }
}

void MachineGunSystem::SetShooting(bool value) {
  if (value == shooting) return;
  if (value) {
    if (!machineGunSoundPlaying) {
      AudioManager::PlaySound("play_sfx_ph_machine_gun_loop", gameObject());
      machineGunSoundPlaying = true;
    }
  } else if (machineGunSoundPlaying) {
    AudioManager::PlaySound("play_sfx_ph_machine_gun_end", gameObject());
    machineGunSoundPlaying = false;
  }
  shooting = value;
}

float MachineGunSystem::GetTargetAngle(const Vector3& p) const {
  return Vector3::Angle(transform()->forward(), p - transform()->position());
}

Transform* MachineGunSystem::GetNextSlot() {
  Transform* slot = gameplayAircraftVisuals ? gameplayAircraftVisuals->NextGunSlotTransform(count) : nullptr;
  // The count advances for every shot, so successive bullets ask for successive slots.
  ++count;
  return slot ? slot : transform();
}

void MachineGunSystem::Update() { Fire(Time::deltaTime()); }

// A negative cooldown is time owed in bullets. From cooldown 0, with dt 0.1 and a bullet cooldown
// of 0.04, the loop fires at -0.1, -0.06 and -0.02 and stops at 0.02, so three bullets leave and
// the remainder delays the next one.
void MachineGunSystem::Fire(float dt) {
  MachineGunComponent* gun = machineGunComponent_.Get();
  cooldown -= dt;
  if (!gun || !gun->shooting || !jetWeaponData || GetTargetAngle(gun->targetPosition) > MaxTargetAngle) {
    SetShooting(false);
    // Idle time is not saved up for a burst, while a cooldown still running is kept, so tapping
    // the trigger cannot beat the fire rate.
    cooldown = Mathf::Max(cooldown, 0.0f);
    return;
  }
  const float bulletCooldown = jetWeaponData->MachineGun().BulletCooldown;
  // A cooldown that never grows would fire forever.
  if (!(bulletCooldown > 0.0f)) {
    cooldown = Mathf::Max(cooldown, 0.0f);
    return;
  }
  while (cooldown < 0.0f) {
    Transform* slot = GetNextSlot();
    SetShooting(true);
    const Vector3 origin = slot->position();
    GameObject* bulletObject = Templates::Instantiate(jetWeaponData->bulletPrefab);
    if (!bulletObject) return;
    bulletObject->transform()->SetPositionAndRotation(origin, Quaternion::LookRotation(gun->targetPosition - origin));
    BulletComponent* bullet = bulletObject->GetComponent<BulletComponent>();
    if (bullet) {
      bullet->shooter = gameObject();
      bullet->damageMultiplier = gameplayJetData ? gameplayJetData->totalAttributes.FirePower : 1.0f;
      bullet->echo = gun->echo;
      // Bullets can outlive the gun, so the handler checks its reference before raising the event.
      bullet->OnHit.Add([self = Ref<MachineGunSystem>(this)] {
        if (self) self->OnBulletHit.Raise();
      });
    }
    if (BulletMovementSystem* movement = bulletObject->GetComponent<BulletMovementSystem>()) {
      movement->SetClock(clock);
      // Moves the bullet by the time since it was due, in whole ticks with the fraction dropped.
      // As dt shrinks with each shot, later bullets start further back and the stream stays
      // spaced.
      movement->HandleTick(static_cast<std::int32_t>(dt / netcode::TickSeconds));
      movement->SetEnabled(true);
    }
    cooldown += bulletCooldown;
    dt -= bulletCooldown;
    // Raised once the bullet is set up, so listeners may adjust it; the pointer is null if the
    // prefab has no BulletComponent.
    OnShot.Raise(bullet);
  }
}

}  // namespace cv
