/*
 * Runs a jet's enhancements over time. An activation request comes in by input event or direct
 * call, the enhancement component checks it and hands back the effect, and this system applies it
 * and announces it. Each frame SystemUpdate adds up time and, once per second, counts down the
 * timers of active entries, gives heal shares and removes effects that have run out. Destruction
 * cuts running effects short but leaves the cool-down. Entries are read as copies, so every change
 * has to be written back to the component.
 */
#include "combat/health/jet_enhancement_system.h"

#include "combat/weapons/jet_missile_system.h"
#include "platform/scene/time.h"

namespace cv {

void JetEnhancementSystem::Effects::SetDamageEffectState(bool state) {
  // An override replaces the aircraft visuals completely; the two are never both driven. With
  // neither present the call does nothing.
  if (owner->effectsOverride_) owner->effectsOverride_->SetDamageEffectState(state);
  else if (owner->gameplayAircraftVisuals) owner->gameplayAircraftVisuals->SetDamageEffectVfx(state);
}

void JetEnhancementSystem::Effects::SetHealEffectState(bool state) {
  if (owner->effectsOverride_) owner->effectsOverride_->SetHealEffectState(state);
  else if (owner->gameplayAircraftVisuals) owner->gameplayAircraftVisuals->SetHealEffectVfx(state);
}

void JetEnhancementSystem::Effects::SetShieldEffectState(bool state) {
  if (owner->effectsOverride_) owner->effectsOverride_->SetShieldEffectState(state);
  else if (owner->gameplayAircraftVisuals) owner->gameplayAircraftVisuals->SetShieldEffectVfx(state);
}

void JetEnhancementSystem::Effects::SetAllEnhancementsStates(bool state) {
  if (owner->effectsOverride_) {
    // Passed on as one call so that an override with its own way of switching everything is
    // respected.
    owner->effectsOverride_->SetAllEnhancementsStates(state);
    return;
  }
  // The base version calls the three setters above, each of which finds the visuals for itself.
  IEnhancementEffects::SetAllEnhancementsStates(state);
}

void JetEnhancementSystem::Awake() {
  inputComponent = GetComponent<InputComponent>();
  enhancementComponent = GetComponent<EnhancementComponent>();
  healthComponent = GetComponent<HealthComponent>();
  missileSystem = GetComponent<JetMissileSystem>();
  // The component gets the system's own effects object, so effects built later reach whichever
  // visuals are current when they are switched.
  if (enhancementComponent) enhancementComponent->Setup(missileSystem.Get(), healthComponent.Get(), &effects_);
}

void JetEnhancementSystem::OnEnable() {
  if (healthComponent)
    destroyed_ = EventSubscription<const DamageSource&>(healthComponent->OnDestroyed,
                                                        [this](const DamageSource&) { HandleDestroyed(); });
  if (inputComponent)
    useEnhancement_ = EventSubscription<const std::string&>(
        inputComponent->OnUseEnhancement, [this](const std::string& id) { TryToApplyEnhancement(id); });
}

void JetEnhancementSystem::OnDisable() {
  // Dropping the subscriptions stops new activations and the reaction to destruction while
  // disabled. Effects already applied stay in force.
  destroyed_.Reset();
  useEnhancement_.Reset();
}

void JetEnhancementSystem::TryToApplyEnhancement(const std::string& id) {
  EnhancementComponent* component = enhancementComponent.Get();
  if (!component || !component->IsEnhancementValidToApply(id)) return;
  // The activation comes before the effect is applied, so listeners of the applied event already
  // see the entry as ongoing.
  auto effect = component->ActivateEnhancement(id);
  // A kind without an effect still uses up the activation, silently.
  if (!effect) return;
  // Heals are applied second by second in SystemUpdate.
  if (!dynamic_cast<HealGameplayEnhancement*>(effect.get())) effect->Apply();
  OnEnhancementApplied.Raise(id);
}

void JetEnhancementSystem::EndEnhancementEffect(const std::string& id) {
  if (!enhancementComponent) return;
  auto effect = enhancementComponent->GetGameplayEnhancementById(id);
  if (!effect) return;
  effect->Remove();
  OnEnhancementEffectEnds.Raise(id);
}

// Applies the effect with no check of remaining uses, no activation and no event. The caller must
// match it with RemoveEnhancementDirectly, or an attack or defence factor stays in place.
void JetEnhancementSystem::ApplyEnhancementDirectly(const std::string& id) {
  if (!enhancementComponent) return;
  if (auto effect = enhancementComponent->GetGameplayEnhancementEffectDirectly(id)) effect->Apply();
}

void JetEnhancementSystem::RemoveEnhancementDirectly(const std::string& id) {
  if (!enhancementComponent) return;
  if (auto effect = enhancementComponent->GetGameplayEnhancementEffectDirectly(id)) effect->Remove();
}

void JetEnhancementSystem::SystemUpdate() {
  EnhancementComponent* component = enhancementComponent.Get();
  if (!component) return;
  bool anyActive = false;
  for (const auto& info : component->Enhancements())
    anyActive = anyActive || EnhancementStateExtensions::IsAnActiveState(info.State);
  bool secondStep = false;
  if (anyActive) {
    elapsedTime += Time::deltaTime();
    // At most one second is taken per frame. A frame of 2.5 seconds does one step and keeps 1.5,
    // and the following frames work off the rest one step at a time.
    if (elapsedTime > 1.0f) {
      elapsedTime -= 1.0f;
      secondStep = true;
    }
  }
  for (const std::string& id : component->EnhancementIds()) {
    EnhancementInfo info = component->GetCurrentState(id);
    if (!EnhancementStateExtensions::IsAnActiveState(info.State)) continue;
    if (secondStep) {
      if (info.CurrentEffectTimer > 0) {
        // The share comes before the end check below, so the last second heals as well: an effect
        // time of 5 gives five shares.
        if (info.Type == EnhancementType::Heal && dynamic_cast<HealGameplayEnhancement*>(info.Effect.get()))
          info.Effect->Apply();
        if (info.CurrentEffectTimer == 1) {
          // Listeners run before the entry is written back, so they still read one second of
          // effect left, and a change they make to this entry is overwritten by the copy.
          EndEnhancementEffect(id);
          info.CurrentEffectTimer = 0;
        } else {
          info.CurrentEffectTimer -= 1;
        }
      }
      // Counts down alongside the effect timer, since blocked time covers effect and cool-down
      // together.
      if (info.CurrentBlockedTimer > 0) info.CurrentBlockedTimer -= 1;
    }
    component->UpdateCurrentEnhancementStateInfo(std::move(info));
  }
}

void JetEnhancementSystem::HandleDestroyed() {
  // Switches all visuals off first, even when no entry is active or there is no enhancement
  // component.
  effects_.SetAllEnhancementsStates(false);
  EnhancementComponent* component = enhancementComponent.Get();
  if (!component) return;
  for (const std::string& id : component->EnhancementIds()) {
    EnhancementInfo info = component->GetCurrentState(id);
    if (!EnhancementStateExtensions::IsAnActiveState(info.State)) continue;
    // Only an effect still running is removed: an entry on cool-down has
    // already had its effect removed, and removing it again would undo the
    // multiplier a second time.
    if (info.CurrentEffectTimer > 0) EndEnhancementEffect(id);
    // The blocked timer is left alone, so the entry goes on cool-down with the unused effect
    // seconds still to wait.
    info.CurrentEffectTimer = 0;
    component->UpdateCurrentEnhancementStateInfo(std::move(info));
  }
}

// These queries answer a jet without an enhancement component with empty results: no ids, zero
// uses, nothing active and a record in the Unknown state.
std::vector<std::string> JetEnhancementSystem::EnhancementIds() const {
  return enhancementComponent ? enhancementComponent->EnhancementIds() : std::vector<std::string>{};
}
int JetEnhancementSystem::TotalEnhancementsAmount() const {
  return enhancementComponent ? enhancementComponent->TotalEnhancementsAmount() : 0;
}
bool JetEnhancementSystem::HasActiveEnhancement() const {
  return enhancementComponent && enhancementComponent->HasActiveEnhancement();
}
EnhancementInfo JetEnhancementSystem::GetCurrentState(const std::string& id) const {
  return enhancementComponent ? enhancementComponent->GetCurrentState(id) : EnhancementInfo{};
}

}  // namespace cv
