#pragma once
// The three enhancement effects and the builder that makes them. Attack
// scales the jet's missile damage, defence the damage the jet takes, heal
// restores Modifier health over the effect time (the jet's enhancement system
// applies it once per second of effect). The visible side goes through
// IEnhancementEffects, which the jet's animation system implements; it may be
// absent (a jet without a model).
#include <memory>
#include <string>

#include "combat/data/enhancement_data.h"
#include "platform/scene/object.h"

namespace cv {

class HealthComponent;
class JetMissileSystem;

class IEnhancementEffects {
 public:
  virtual ~IEnhancementEffects() = default;
  virtual void SetDamageEffectState(bool state) = 0;
  virtual void SetHealEffectState(bool state) = 0;
  virtual void SetShieldEffectState(bool state) = 0;
  // Damage, heal and shield, in that order.
  virtual void SetAllEnhancementsStates(bool state) {
    SetDamageEffectState(state);
    SetHealEffectState(state);
    SetShieldEffectState(state);
  }
};

class IGameplayEnhancement {
 public:
  virtual ~IGameplayEnhancement() = default;
  const std::string& ConsumableId() const { return consumableId_; }
  void SetConsumableId(std::string id) { consumableId_ = std::move(id); }
  float Modifier() const { return modifier_; }
  void SetModifier(float m) { modifier_ = m; }
  virtual void Apply() = 0;
  virtual void Remove() = 0;

 protected:
  std::string consumableId_;
  float modifier_ = 1.0f;
};

class AttackGameplayEnhancement final : public IGameplayEnhancement {
 public:
  AttackGameplayEnhancement(std::string id, float modifier, JetMissileSystem* missileSystem,
                            IEnhancementEffects* effects);
  void Apply() override;
  void Remove() override;

 private:
  Ref<JetMissileSystem> missileSystem_;
  IEnhancementEffects* effects_;
};

class DefenseGameplayEnhancement final : public IGameplayEnhancement {
 public:
  DefenseGameplayEnhancement(std::string id, float modifier, HealthComponent* health, IEnhancementEffects* effects);
  void Apply() override;
  void Remove() override;

 private:
  Ref<HealthComponent> health_;
  IEnhancementEffects* effects_;
};

class HealGameplayEnhancement final : public IGameplayEnhancement {
 public:
  HealGameplayEnhancement(std::string id, float modifier, float effectTime, HealthComponent* health,
                          IEnhancementEffects* effects);
  // One second's share: Modifier / effectTime.
  void Apply() override;
  void Remove() override;
  float EffectTime() const { return effectTime_; }

 private:
  float effectTime_;
  Ref<HealthComponent> health_;
  IEnhancementEffects* effects_;
};

class GameplayEnhancementsBuilder {
 public:
  GameplayEnhancementsBuilder(const EnhancementData* catalogue, JetMissileSystem* missileSystem,
                              HealthComponent* health, IEnhancementEffects* effects)
      : catalogue_(catalogue), missileSystem_(missileSystem), health_(health), effects_(effects) {}

  // A new effect of the record's kind; null for an unknown id or kind.
  std::shared_ptr<IGameplayEnhancement> GetGameplayEnhancementById(const std::string& id) const;

 private:
  const EnhancementData* catalogue_;
  JetMissileSystem* missileSystem_;
  HealthComponent* health_;
  IEnhancementEffects* effects_;
};

}  // namespace cv
