/*
 * Turns a missile request from the jet's input into a flying missile. The request is checked
 * against the slot, a ready charge and the missile data before anything is changed. Then the
 * charge is booked, the prefab is placed at a port and given its target, speed, damage and team,
 * and its movement catches up with the current tick. Hits and misses come back through this
 * system's own events.
 */
#include "combat/weapons/jet_missile_system.h"

#include "combat/jets/jet_components.h"
#include "combat/weapons/missile_animation_system.h"
#include "combat/weapons/missile_movement_system.h"
#include "match/net/net_time.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_layers.h"
#include "platform/scene/engine.h"

namespace cv {

void JetMissileSystem::Awake() {
  inputComponent = GetComponent<InputComponent>();
  missileReloadComponent = GetComponent<MissileReloadComponent>();
  physicsComponent = GetComponent<PhysicsComponent>();
  targetComponent = GetComponent<TargetComponent>();
  teamComponent = GetComponent<TeamComponent>();
}

void JetMissileSystem::OnEnable() {
  shootMissile_.Reset();
  if (InputComponent* input = inputComponent.Get())
    shootMissile_ = EventSubscription<std::int32_t, std::int32_t, std::int32_t, std::int32_t>(
        input->OnShootMissile, [this](std::int32_t slot, std::int32_t shot, std::int32_t tick, std::int32_t rush) {
          HandleShootMissile(slot, shot, tick, rush);
        });
}

void JetMissileSystem::HandleShootMissile(std::int32_t slotIndex, std::int32_t shotIndex, std::int32_t tick,
                                          std::int32_t rush) {
  MissileReloadComponent* reload = missileReloadComponent.Get();
  if (!reload || !missileData || !jetWeaponData) return;
  if (slotIndex < 0 || slotIndex >= static_cast<std::int32_t>(reload->slots.size())) return;
  MissileReloadComponent::Slot& slot = reload->slots[static_cast<std::size_t>(slotIndex)];
  if (slot.Empty()) return;
  MissileReloadComponent::Charge* charge = reload->GetReadyCharge(tick);
  if (!charge) return;
  const Missile* type = missileData->Get(slot.missileId);
  if (!type) return;

  // Booked from the shot's own tick, not from its arrival, so a delay does not lengthen the
  // reload: a shot at tick 100 with a 40 tick reload is ready at 140 even when handled at 106.
  charge->startTick = tick;
  charge->readyTick = tick + MissileGuidance::ReloadTicks(type->ReloadDelay);

  Transform* port = gameplayAircraftVisuals ? gameplayAircraftVisuals->NextMissilePortTransform(shotIndex) : nullptr;
  TargetableComponent* target = nullptr;
  // Until the lock has been held long enough the target stays null, and the missile is launched
  // without one.
  if (TargetComponent* lock = targetComponent.Get(); lock && lock->timeLocking >= jetWeaponData->Missile().TimeToLock)
    target = lock->CurrentTarget();

  GameObject* missileObject = Templates::Instantiate(jetWeaponData->missilePrefab);
  if (!missileObject) return;
  const Vector3 origin = port ? port->position() : transform()->position();
  missileObject->transform()->SetPositionAndRotation(origin, Quaternion::LookRotation(transform()->forward()));

  MissileComponent* missile = missileObject->GetComponent<MissileComponent>();
  if (missile) {
    missile->SetTarget(target);
    missile->Shooter = gameObject();
    missile->config = *type;
    missile->speed = physicsComponent ? physicsComponent->velocity.magnitude() : 0.0f;
    const float firePower = gameplayJetData ? gameplayJetData->totalAttributes.FirePower : 1.0f;
    missile->damageMultiplier = firePower * damageMultiplier;
    // The missile can outlive the jet, so the handlers hold a Ref and test it before raising.
    Ref<JetMissileSystem> self(this);
    missile->OnHit.Add([self] {
      if (self) self->OnHit.Raise();
    });
    missile->OnMissed.Add([self](bool) {
      if (self) self->OnMissed.Raise();
    });
  }
  if (TeamComponent* missileTeam = missileObject->GetComponent<TeamComponent>())
    missileTeam->team = teamComponent ? teamComponent->team : Team::None;
  if (MissileAnimationSystem* animation = missileObject->GetComponent<MissileAnimationSystem>()) {
    animation->Initialize();
    animation->SetEnabled(true);
  }
  if (MissileMovementSystem* movement = missileObject->GetComponent<MissileMovementSystem>()) {
    movement->SetClock(clock);
    movement->SetEnabled(true);
    // Comes last, once the missile is fully set up. A shot at tick 100 handled at 104 with a rush
    // of 2 flies 2 + 104 - 100 = 6 ticks at once.
    movement->HandleTick(rush + NetTime::tick - tick);
  }
  reload->Shoot(slot);
  OnShot.Raise(missile, shotIndex);
}

}  // namespace cv
