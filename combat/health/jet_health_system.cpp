/*
 * Turns three events into one chain: touching the jet's model raises the input's auto-destruct,
 * auto-destruct deals destroying damage, and the destroyed event starts the count-down that Update
 * runs to zero. Crashes and requested self-destruction therefore share one damage path. The
 * handlers are attached on enable and again after setup, because the collision reference comes
 * from the visuals, which are read at setup. Kill and Revive are separate entry points and do not
 * look at the count-down.
 */
#include "combat/health/jet_health_system.h"

#include <algorithm>

#include "combat/health/jet_enhancement_system.h"
#include "combat/jets/targeting.h"
#include "combat/weapons/guns.h"
#include "combat/weapons/jet_missile_system.h"
#include "platform/physics/physics_layers.h"
#include "platform/scene/time.h"

namespace cv {

// Health, id, input and physics are looked up only here, so they must be on the jet before this
// wakes; SystemSetup retries the three weapon and enhancement systems.
void JetHealthSystem::Awake() {
  healthComponent = GetComponent<HealthComponent>();
  idComponent = GetComponent<IdComponent>();
  inputComponent = GetComponent<InputComponent>();
  physicsComponent = GetComponent<PhysicsComponent>();
  targetableComponent = GetComponent<TargetableComponent>();
  enhancementSystem = GetComponent<JetEnhancementSystem>();
  missileSystem = GetComponent<JetMissileSystem>();
  machineGunSystem = GetComponent<MachineGunSystem>();
}

void JetHealthSystem::SystemSetup() {
  // Systems added after this one woke.
  if (!enhancementSystem) enhancementSystem = GetComponent<JetEnhancementSystem>();
  if (!missileSystem) missileSystem = GetComponent<JetMissileSystem>();
  if (!machineGunSystem) machineGunSystem = GetComponent<MachineGunSystem>();
  if (gameplayAircraftVisuals) {
    collisionReference = gameplayAircraftVisuals->GetJetCollisionReference();
    Transform* node = gameplayAircraftVisuals->GetJetTransform();
    model = node ? node->gameObject() : nullptr;
  }
  // An earlier OnEnable had no collision reference to listen to, so subscribe again now. If
  // disabled, the next OnEnable does it.
  if (isActiveAndEnabled()) Subscribe();
}

void JetHealthSystem::OnEnable() { Subscribe(); }

void JetHealthSystem::Subscribe() {
  // Dropping the old handlers first makes repeated calls harmless; otherwise a second trigger
  // token would overwrite the first, whose handler could no longer be removed.
  OnDisable();
  if (HealthComponent* health = healthComponent.Get())
    destroyed_ = EventSubscription<const DamageSource&>(health->OnDestroyed,
                                                        [this](const DamageSource&) { HandleDestroyed(); });
  if (CollisionReference* reference = collisionReference.Get()) {
    triggerToken_ = reference->OnTriggerEntered.Add([this](ColliderComponent& c) { HandleTriggerEntered(c); });
    // The token is valid for this object, and collisionReference may be replaced later, so
    // remember where to remove it.
    subscribedReference_ = reference;
  }
  if (InputComponent* input = inputComponent.Get())
    autoDestruct_ = EventSubscription<>(input->OnAutoDestruct, [this] { HandleAutoDestruct(); });
}

void JetHealthSystem::OnDisable() {
  destroyed_.Reset();
  autoDestruct_.Reset();
  if (CollisionReference* reference = subscribedReference_.Get()) reference->OnTriggerEntered.Remove(triggerToken_);
  subscribedReference_ = nullptr;
  triggerToken_ = 0;
}

void JetHealthSystem::Update() {
  HealthComponent* health = healthComponent.Get();
  if (!health || !health->reviving) return;
  health->cooldown -= Time::deltaTime();
  // A respawn time of zero also ends here, at the next update and not inside the destroyed event.
  if (!(health->cooldown > 0.0f)) health->AllowRevive();
}

void JetHealthSystem::HandleDestroyed() {
  HealthComponent* health = healthComponent.Get();
  // Relies on the lost life being taken off before the event fires: destroying a jet on its last
  // life reads 0 here.
  if (!health || health->Lives() <= 0) return;
  health->reviving = true;
  health->cooldown = jetHealthData ? jetHealthData->TimeToRespawn() : 0.0f;
}

void JetHealthSystem::HandleTriggerEntered(ColliderComponent& other) {
  const int layer = other.gameObject()->layer();
  if (layer == PhysicsLayer::Bullet || layer == PhysicsLayer::Missile) return;
  if (InputComponent* input = inputComponent.Get()) input->AutoDestruct();
}

void JetHealthSystem::HandleAutoDestruct() {
  HealthComponent* health = healthComponent.Get();
  if (!health) return;
  // Without an id component the damage carries jet index -1.
  const DamageSource source{idComponent ? idComponent->jetIndex : -1, DamageType::None};
  // Credited to the jet itself. A crash destroys whatever the damage
  // multiplier: with a defence enhancement on, 9999 × multiplier could leave a
  // healthy jet alive after hitting the ground, so the multiplier is not
  // applied and the damage is at least the health left.
  health->DamageInternal(source, std::max(CrashDamage, health->Health()));
}

// Leaves this system and the health component alone, since the count-down must go on while the jet
// is dead.
void JetHealthSystem::SetSystemsEnabled(bool enabled) {
  // The targetable joins the jet after the systems are set up.
  if (!targetableComponent) targetableComponent = GetComponent<TargetableComponent>();
  if (TargetableComponent* t = targetableComponent.Get()) t->SetEnabled(enabled);
  if (JetEnhancementSystem* e = enhancementSystem.Get()) e->SetEnabled(enabled);
  if (MachineGunSystem* g = machineGunSystem.Get()) g->SetEnabled(enabled);
  if (JetMissileSystem* m = missileSystem.Get()) m->SetEnabled(enabled);
  if (Component* r = radarEntity.Get()) r->SetEnabled(enabled);
}

void JetHealthSystem::Kill() {
  if (PhysicsComponent* physics = physicsComponent.Get()) physics->paused = true;
  SetSystemsEnabled(false);
  if (GameObject* m = model.Get()) m->SetActive(false);
}

void JetHealthSystem::Revive() {
  if (PhysicsComponent* physics = physicsComponent.Get()) physics->paused = false;
  SetSystemsEnabled(true);
  // Health and velocity are restored before the model is shown again, so the jet does not reappear
  // in its destroyed state.
  if (HealthComponent* health = healthComponent.Get()) health->Revive();
  if (PhysicsComponent* physics = physicsComponent.Get()) physics->ResetVelocity();
  if (GameObject* m = model.Get()) m->SetActive(true);
}

}  // namespace cv
