#pragma once
// Runs a jet's enhancements: activates one when the input asks for it, counts
// effect and cool-down time in whole seconds (one "second step" whenever the
// frame times summed while anything is active pass one second), and ends
// effects when their time is up or the jet is destroyed. While the system is
// disabled (the jet is dead) its timers stand still.
#include <string>

#include "combat/health/enhancement_component.h"
#include "combat/health/health_component.h"
#include "combat/jets/jet_system.h"
#include "match/net/input_component.h"

namespace cv {

class JetMissileSystem;

class JetEnhancementSystem : public JetSystem {
 public:
  Ref<InputComponent> inputComponent;
  Ref<EnhancementComponent> enhancementComponent;
  Ref<HealthComponent> healthComponent;
  Ref<JetMissileSystem> missileSystem;
  float elapsedTime = 0.0f;

  // The model's enhancement effects; by default the aircraft visuals' own.
  // Whoever owns a better view (the animation system) may replace it.
  void SetEffects(IEnhancementEffects* effects) { effectsOverride_ = effects; }

  void TryToApplyEnhancement(const std::string& id);
  void EndEnhancementEffect(const std::string& id);
  // Outside the state machine: a fresh effect from the builder.
  void ApplyEnhancementDirectly(const std::string& id);
  void RemoveEnhancementDirectly(const std::string& id);

  std::vector<std::string> EnhancementIds() const;
  int TotalEnhancementsAmount() const;
  bool HasActiveEnhancement() const;
  EnhancementInfo GetCurrentState(const std::string& id) const;

  void SystemUpdate() override;

  Event<const std::string&> OnEnhancementEffectEnds;
  Event<const std::string&> OnEnhancementApplied;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Forwards to the override, else to the aircraft visuals once they are set.
  struct Effects final : IEnhancementEffects {
    explicit Effects(JetEnhancementSystem* owner) : owner(owner) {}
    void SetDamageEffectState(bool state) override;
    void SetHealEffectState(bool state) override;
    void SetShieldEffectState(bool state) override;
    void SetAllEnhancementsStates(bool state) override;
    JetEnhancementSystem* owner;
  };
  void HandleDestroyed();

  Effects effects_{this};
  IEnhancementEffects* effectsOverride_ = nullptr;
  EventSubscription<const DamageSource&> destroyed_;
  EventSubscription<const std::string&> useEnhancement_;
};

}  // namespace cv
