#pragma once
// Turns a jet's flight state into the look of its model: every frame the
// control surfaces, afterburn, thrust change and brake the flight model left
// in the AnimationComponent go to the model; flares, the enhancement
// effects and, on the own jet, the speed lines are switched; a destroyed
// jet leaves a falling wreck. Device only: the server's jets have none.
#include "combat/health/gameplay_enhancements.h"
#include "combat/jets/jet_system.h"
#include "combat/visuals/animation_component.h"
#include "combat/visuals/explosion_effects.h"
#include "platform/core/event.h"
#include "platform/render/particle_system.h"

namespace cv {

class FlareComponent;
class InputComponent;
class PhysicsComponent;
struct DamageSource;

class AnimationSystem : public JetSystem, public IEnhancementEffects {
 public:
  // Authored.
  const ExplosionEffectData* explosionEffectData = nullptr;
  Ref<ParticleSystem> velocityEffect;  // the speed lines

  bool player = false;
  bool paused = false;
  Ref<Transform> JetTransform;

  void SystemSetup() override;
  void SystemUpdate() override;
  void OnPause(bool pause) override;

  void SetDamageEffectState(bool state) override;
  void SetHealEffectState(bool state) override;
  void SetShieldEffectState(bool state) override;

  Vector3 GetForwardWorldPosition(float distance) const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void UpdateSpeedLines();
  void HandleDestroyed(const DamageSource& source);

  Ref<AnimationComponent> animation_;
  Ref<FlareComponent> flares_;
  Ref<HealthComponent> health_;
  Ref<InputComponent> input_;
  Ref<PhysicsComponent> physics_;
  EventSubscription<const DamageSource&> destroyed_;
  EventSubscription<const std::string&> flareShot_;
};

}  // namespace cv
