/*
 * Implements what each enhancement does to the jet and builds the right effect from a catalogue
 * record. Attack and defence multiply a damage factor on Apply and divide it out on Remove, so the
 * two calls must come in pairs, while heal gives one share per Apply and has no health to take
 * back. Parts and visuals may be null, and the effect then skips that side.
 */
#include "combat/health/gameplay_enhancements.h"

#include "combat/health/health_component.h"
#include "combat/weapons/jet_missile_system.h"

namespace cv {

AttackGameplayEnhancement::AttackGameplayEnhancement(std::string id, float modifier, JetMissileSystem* missileSystem,
                                                     IEnhancementEffects* effects)
    : missileSystem_(missileSystem), effects_(effects) {
  consumableId_ = std::move(id);
  modifier_ = modifier;
}

void AttackGameplayEnhancement::Apply() {
  if (missileSystem_) missileSystem_->ApplyDamageMultiplier(modifier_);
  if (effects_) effects_->SetDamageEffectState(true);
}

void AttackGameplayEnhancement::Remove() {
  if (missileSystem_) missileSystem_->ApplyDamageMultiplier(1.0f / modifier_);
  if (effects_) effects_->SetDamageEffectState(false);
}

DefenseGameplayEnhancement::DefenseGameplayEnhancement(std::string id, float modifier, HealthComponent* health,
                                                       IEnhancementEffects* effects)
    : health_(health), effects_(effects) {
  consumableId_ = std::move(id);
  modifier_ = modifier;
}

void DefenseGameplayEnhancement::Apply() {
  if (health_) health_->ApplyDamageMultiplier(modifier_);
  if (effects_) effects_->SetShieldEffectState(true);
}

void DefenseGameplayEnhancement::Remove() {
  // The factor is a running product, so it is undone by the reciprocal and not by setting 1, which
  // keeps other factors intact: 0.5 going in and 1 / 0.5 = 2 coming out. The modifier must not be
  // zero, since zero cannot be divided out.
  if (health_) health_->ApplyDamageMultiplier(1.0f / modifier_);
  if (effects_) effects_->SetShieldEffectState(false);
}

HealGameplayEnhancement::HealGameplayEnhancement(std::string id, float modifier, float effectTime,
                                                 HealthComponent* health, IEnhancementEffects* effects)
    : effectTime_(effectTime), health_(health), effects_(effects) {
  consumableId_ = std::move(id);
  modifier_ = modifier;
}

void HealGameplayEnhancement::Apply() {
  // A modifier of 50 over 5 seconds heals 10 per call. The visual is switched on again with every
  // share, which repeats the same state.
  if (health_) health_->Heal(modifier_ / effectTime_);
  if (effects_) effects_->SetHealEffectState(true);
}

void HealGameplayEnhancement::Remove() {
  if (effects_) effects_->SetHealEffectState(false);
}

std::shared_ptr<IGameplayEnhancement> GameplayEnhancementsBuilder::GetGameplayEnhancementById(
    const std::string& id) const {
  const Enhancement* record = catalogue_ ? catalogue_->GetEnhancementById(id) : nullptr;
  // A missing catalogue ends here too, in the same way as an unknown id.
  if (!record) return nullptr;
  auto kind = record->GetEnhancementType();
  if (!kind) return nullptr;
  switch (*kind) {
    case EnhancementType::Heal:
      return std::make_shared<HealGameplayEnhancement>(id, record->Modifier, static_cast<float>(record->EffectTime),
                                                       health_, effects_);
    case EnhancementType::Defense:
      return std::make_shared<DefenseGameplayEnhancement>(id, record->Modifier, health_, effects_);
    case EnhancementType::Attack:
      return std::make_shared<AttackGameplayEnhancement>(id, record->Modifier, missileSystem_, effects_);
  }
  return nullptr;
}

}  // namespace cv
