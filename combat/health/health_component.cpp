#include "combat/health/health_component.h"

namespace cv {

void HealthComponent::DamageInternal(const DamageSource& source, float amount) {
  const float previous = health;
  health -= amount;
  if (source.damageType != DamageType::None || source.jetIndex >= 0) damagePerPlayer[source.jetIndex] += amount;
  OnDamaged.Raise(source, amount);
  if (previous > 0.0f && health <= 0.0f) {
    --lives;
    OnDestroyed.Raise(source);
  }
}

}  // namespace cv
