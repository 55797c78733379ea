/*
 * Keeps health, lives and the damage tally per attacker, and raises an event for each change.
 * Damage is tallied before its events go out, so listeners can already ask who dealt how much.
 */
#include "combat/health/health_component.h"

#include <limits>

namespace cv {

void HealthComponent::Initialize(float newMaxHealth, std::int32_t newLives) {
  health = maxHealth = newMaxHealth;
  lives = newLives;
}

void HealthComponent::DamageInternal(const DamageSource& source, float amount) {
  const float previous = health;
  health -= amount;
  if (source.jetIndex >= 0) damagePerPlayer[source.jetIndex] += amount;
  // Raised before a life is taken, so on a destroying hit these listeners still see the old number
  // of lives.
  OnDamaged.Raise(source, amount);
  if (previous > 0.0f && health <= 0.0f) {
    lives -= 1;
    OnDestroyed.Raise(source);
  }
}

void HealthComponent::Heal(float amount) {
  if (IsDestroyed()) return;
  health = std::min(health + amount, maxHealth);
  OnHealed.Raise(amount);
}

void HealthComponent::AllowRevive() {
  reviving = false;
  OnReviveAllowed.Raise();
}

void HealthComponent::Revive() {
  reviving = false;
  health = maxHealth;
  damagePerPlayer.clear();
  OnRevived.Raise();
}

std::optional<std::int32_t> HealthComponent::GetAssistantJetIndex() const {
  // Single precision with the smallest positive float as the margin, so that
  // exactly half of the maximum does not qualify.
  float threshold = 0.5f * maxHealth;
  std::optional<std::int32_t> result;
  for (const auto& [jet, damage] : damagePerPlayer) {
    // At ordinary sizes the margin rounds away, so 50 of 100 fails. Raising the threshold to each
    // match means a later attacker needs strictly more, and the map's index order leaves ties with
    // the lowest.
    if (damage > threshold - std::numeric_limits<float>::denorm_min()) {
      result = jet;
      threshold = damage;
    }
  }
  return result;
}

float HealthComponent::DamageBy(std::int32_t jetIndex) const {
  auto it = damagePerPlayer.find(jetIndex);
  return it == damagePerPlayer.end() ? 0.0f : it->second;
}

}  // namespace cv
