#pragma once
// Health of anything a weapon can destroy, and the collider relay that says
// whose health a hit on a model's collider lowers. The weapons of this
// library use Initialize, Damage and DamageInternal; death, respawn and
// assists are the health systems' business.
#include <cstdint>
#include <map>

#include "combat/weapons/damage_source.h"
#include "platform/core/event.h"
#include "platform/physics/collider_components.h"
#include "platform/scene/game_object.h"

namespace cv {

class HealthComponent : public Component {
 public:
  bool reviving = false;
  float cooldown = 0.0f;
  float damageMultiplier = 1.0f;
  float health = 0.0f;
  float maxHealth = 0.0f;
  std::int32_t lives = 0;
  std::map<std::int32_t, float> damagePerPlayer;

  float Health() const { return health; }
  float MaxHealth() const { return maxHealth; }
  std::int32_t Lives() const { return lives; }

  void Initialize(float newMaxHealth, std::int32_t newLives) {
    health = maxHealth = newMaxHealth;
    lives = newLives;
  }
  void Damage(const DamageSource& source, float amount) { DamageInternal(source, damageMultiplier * amount); }
  // No lower bound on health; a destruction is raised once, when health
  // crosses zero.
  void DamageInternal(const DamageSource& source, float amount);

  Event<const DamageSource&, float> OnDamaged;
  Event<const DamageSource&> OnDestroyed;
};

// On the aircraft model's collider.
class CollisionReference : public Component, public ITriggerHandler {
 public:
  Ref<GameObject> owner;
  Event<ColliderComponent&> OnTriggerEntered;

  void OnTriggerEnter(ColliderComponent& other) override { OnTriggerEntered.Raise(other); }
};

}  // namespace cv
