/*
 * Keeps one entry per carried id and moves it through its uses. AddConsumable creates or tops up
 * an entry, ActivateEnhancement starts it and takes a use, and UpdateCurrentEnhancementStateInfo
 * stores timers the caller has advanced and derives the next state from them. Setup has to run
 * before AddConsumable, because an entry fetches its effect once, on creation, and gets none
 * without a builder.
 */
#include "combat/health/enhancement_component.h"

namespace cv {

void EnhancementComponent::Setup(JetMissileSystem* missileSystem, HealthComponent* healthComponent,
                                 IEnhancementEffects* effects) {
  enhancementsById_.clear();
  gameplayEnhancementsBuilder_.emplace(enhancementData, missileSystem, healthComponent, effects);
}

// The pointer leads into the vector, so it must not be kept across an AddConsumable or Setup call.
EnhancementInfo* EnhancementComponent::Find(const std::string& id) {
  for (auto& e : enhancementsById_)
    if (e.Id == id) return &e;
  return nullptr;
}

const EnhancementInfo* EnhancementComponent::Find(const std::string& id) const {
  for (const auto& e : enhancementsById_)
    if (e.Id == id) return &e;
  return nullptr;
}

void EnhancementComponent::AddConsumable(const std::string& id, int amount) {
  const Enhancement* record = Record(id);
  if (!record) return;
  totalEnhancementsAmount_ += amount;
  // A repeated id only gains uses, 2 and then 3 making 5; its timers, state and effect stay as
  // they are.
  if (EnhancementInfo* entry = Find(id)) {
    entry->RemainingUses += amount;
    return;
  }
  EnhancementInfo info;
  info.Id = id;
  // The blocked time spans effect and cooldown together: with an effect of 5 and a cooldown of 10
  // it starts at 15, so 10 remain when the effect ends.
  info.CurrentBlockedTimer = record->EffectTime + record->CooldownTime;
  info.CurrentEffectTimer = record->EffectTime;
  info.State = EnhancementState::Ready;
  info.RemainingUses = amount;
  info.TotalEffectTime = record->EffectTime;
  info.Type = record->GetEnhancementType().value_or(EnhancementType::Attack);
  info.Effect = GetGameplayEnhancementEffectDirectly(id);
  enhancementsById_.push_back(std::move(info));
}

bool EnhancementComponent::IsEnhancementValidToApply(const std::string& id) const {
  if (!Record(id)) return false;
  const EnhancementInfo* entry = Find(id);
  return entry && entry->RemainingUses > 0 && entry->State == EnhancementState::Ready;
}

std::shared_ptr<IGameplayEnhancement> EnhancementComponent::ActivateEnhancement(const std::string& id) {
  if (!IsEnhancementValidToApply(id)) return nullptr;
  // Neither pointer needs a null check here, since the validity test above has already found both
  // the record and the entry.
  const Enhancement* record = Record(id);
  EnhancementInfo* entry = Find(id);
  entry->State = EnhancementState::Ongoing;
  entry->CurrentBlockedTimer = record->EffectTime + record->CooldownTime;
  entry->CurrentEffectTimer = record->EffectTime;
  entry->TotalEffectTime = record->EffectTime;
  entry->RemainingUses -= 1;
  totalEnhancementsAmount_ -= 1;
  activeEnhancementsAmount_ += 1;
  return entry->Effect;
}

// The passed record replaces the whole entry, uses included, so it should come from a fresh
// GetCurrentState; an older copy would bring back uses spent since.
void EnhancementComponent::UpdateCurrentEnhancementStateInfo(EnhancementInfo info) {
  EnhancementInfo* entry = Find(info.Id);
  if (!entry) return;
  // Tested before the effect timer because both have run out by the end of the cooldown; the other
  // order would leave the entry on cooldown for good.
  if (info.CurrentBlockedTimer <= 0) {
    info.State = info.RemainingUses <= 0 ? EnhancementState::Unavailable : EnhancementState::Ready;
    // Only an entry that was running leaves the active count; a repeated
    // update of a finished entry must not drive the count below its true value.
    if (EnhancementStateExtensions::IsAnActiveState(entry->State)) activeEnhancementsAmount_ -= 1;
  } else if (info.CurrentEffectTimer <= 0) {
    info.State = EnhancementState::OnCooldown;
  }
  *entry = std::move(info);
}

EnhancementInfo EnhancementComponent::GetCurrentState(const std::string& id) const {
  if (!Record(id)) return {};
  const EnhancementInfo* entry = Find(id);
  return entry ? *entry : EnhancementInfo{};
}

std::shared_ptr<IGameplayEnhancement> EnhancementComponent::GetGameplayEnhancementById(const std::string& id) const {
  const EnhancementInfo* entry = Find(id);
  return entry ? entry->Effect : nullptr;
}

// Asks the builder instead of the entries, so the id need not be carried; null before Setup.
std::shared_ptr<IGameplayEnhancement> EnhancementComponent::GetGameplayEnhancementEffectDirectly(
    const std::string& id) const {
  return gameplayEnhancementsBuilder_ ? gameplayEnhancementsBuilder_->GetGameplayEnhancementById(id) : nullptr;
}

std::vector<std::string> EnhancementComponent::EnhancementIds() const {
  std::vector<std::string> ids;
  ids.reserve(enhancementsById_.size());
  for (const auto& e : enhancementsById_) ids.push_back(e.Id);
  return ids;
}

}  // namespace cv
