/*
 * Takes a drone from damage to destruction and back, and turns it toward the player. Setup fills
 * the health and subscribes; each damage event then reaches HandleDamaged, which spawns the
 * explosion and, at zero health, raises OnDroneDestroyed and calls DisableDrone. Deactivating the
 * object ends the subscription through OnDisable, and RespawnDrone restores it through OnEnable.
 */
#include "combat/health/drone_systems.h"

#include "combat/jets/jet_components.h"
#include "combat/jets/targeting.h"
#include "platform/scene/engine.h"

namespace cv {

void DroneHealthSystem::Setup() {
  healthComponent = GetComponent<HealthComponent>();
  if (HealthComponent* health = healthComponent.Get()) health->Initialize(static_cast<float>(startingHealth), 1);
  targetableComponent = GetComponent<TargetableComponent>();
  disabled_ = false;
  if (isActiveAndEnabled()) Subscribe();
}

void DroneHealthSystem::Subscribe() {
  damaged_.Reset();
  if (HealthComponent* health = healthComponent.Get())
    damaged_ = EventSubscription<const DamageSource&, float>(
        health->OnDamaged, [this](const DamageSource&, float amount) { HandleDamaged(amount); });
}

void DroneHealthSystem::HandleDamaged(float amount) {
  HealthComponent* health = healthComponent.Get();
  if (!health) return;
  const std::string prefab = explosionEffectData ? explosionEffectData->JetExplosionPrefab() : std::string();
  // The limit is strict: a hit of 20 shows nothing unless it kills, while 21 always qualifies.
  // Without a template name no explosion appears, but destruction below still goes ahead.
  if ((amount > BigHit || health->Health() <= 0.0f) && !prefab.empty()) {
    if (GameObject* explosion = Templates::Instantiate(prefab))
      explosion->transform()->SetPosition(transform()->position());
  }
  // The active check lets one destruction raise the event once, even if more damage is reported at
  // zero health.
  if (health->Health() <= 0.0f && gameObject()->activeSelf()) {
    OnDroneDestroyed.Raise();
    DisableDrone();
  }
}

void DroneHealthSystem::DisableDrone() {
  gameObject()->SetActive(false);
  if (TargetableComponent* t = targetableComponent.Get()) t->SetEnabled(false);
  disabled_ = true;
  if (Component* r = radarEntity.Get()) r->SetEnabled(false);
}

void DroneHealthSystem::RespawnDrone() {
  // Health is restored before reactivation, so the drone is not listening at zero health.
  if (HealthComponent* health = healthComponent.Get()) health->Revive();
  disabled_ = false;
  gameObject()->SetActive(true);
  if (TargetableComponent* t = targetableComponent.Get()) t->SetEnabled(true);
  if (Component* r = radarEntity.Get()) r->SetEnabled(true);
}

void DroneMoveSystem::Update() {
  auto& players = ComponentsContainer<PlayerJetComponent>::List();
  if (players.empty()) return;
  const Vector3 player = players.front()->transform()->position();
  const Vector3 self = transform()->position();
  const Vector3 direction{player.x - self.x, 0.0f, player.z - self.z};
  if (direction.sqrMagnitude() > 0.0f) transform()->SetRotation(Quaternion::LookRotation(direction));
}

}  // namespace cv
