#pragma once
// Health, lives and the damage each attacker dealt, for everything a match
// can destroy (jets, convoy ship parts, practice drones). Health has no lower
// bound: damage to a destroyed thing still counts and is still reported, but
// only the hit that takes health across zero uses a life and raises
// OnDestroyed.
//
// A source whose jetIndex is below 0 names nobody (e.g. a missile whose
// shooter is gone): the damage is reported but credited to no attacker, and
// such a destruction has no killer.
#include <cstdint>
#include <map>
#include <optional>

#include "combat/health/collision_reference.h"
#include "match/flow/damage_source.h"
#include "platform/core/event.h"
#include "platform/scene/game_object.h"

namespace cv {

class HealthComponent : public Component {
 public:
  bool reviving = false;   // the respawn count-down is running
  float cooldown = 0.0f;   // seconds left until respawn may happen
  float damageMultiplier = 1.0f;
  float health = 0.0f;
  float maxHealth = 0.0f;
  std::int32_t lives = 0;
  // Total damage per attacker jet index.
  std::map<std::int32_t, float> damagePerPlayer;

  float Health() const { return health; }
  float MaxHealth() const { return maxHealth; }
  std::int32_t Lives() const { return lives; }
  // Health used up (from the hit that crossed zero until Revive). Weapons
  // pass through a destroyed holder: a wreck is not hit, healed or killed again.
  bool IsDestroyed() const { return maxHealth > 0.0f && !(health > 0.0f); }

  void Initialize(float newMaxHealth, std::int32_t newLives);
  // Damage scaled by damageMultiplier (the defence enhancement lowers it).
  void Damage(const DamageSource& source, float amount) { DamageInternal(source, damageMultiplier * amount); }
  // Damage as given: weapons have already applied the multipliers, replays
  // carry the amount the server dealt.
  void DamageInternal(const DamageSource& source, float amount);
  // Health is capped at the maximum; OnHealed reports the amount asked for.
  // A destroyed holder is not healed (nor reported) until Revive: a heal
  // lifting it above zero would let the next hit destroy it a second time.
  void Heal(float amount);
  void ApplyDamageMultiplier(float multiplier) { damageMultiplier *= multiplier; }
  void AllowRevive();
  // Full health and a clean attacker record; lives are not restored.
  void Revive();
  // The attacker with the largest share among those that dealt more than
  // half of the maximum health (on equal shares the lowest jet index); none
  // when no attacker did.
  std::optional<std::int32_t> GetAssistantJetIndex() const;
  // The damage credited to one attacker (0 when it dealt none).
  float DamageBy(std::int32_t jetIndex) const;

  Event<const DamageSource&, float> OnDamaged;
  Event<const DamageSource&> OnDestroyed;
  Event<float> OnHealed;
  Event<> OnReviveAllowed;
  Event<> OnRevived;
};

}  // namespace cv
