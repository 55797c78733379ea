/*
 * Passes the flight values in a jet's AnimationComponent to its model on each update, and answers
 * the destroyed and flare events with a wreck and a flare effect. Awake caches the sibling
 * components, OnEnable subscribes to their events and OnDisable lets go of them. SystemSetup reads
 * the aircraft node from the visuals, so these must be assigned before it runs.
 */
#include "combat/visuals/animation_system.h"

#include <algorithm>

#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "combat/weapons/flare_component.h"
#include "match/net/input_component.h"
#include "platform/scene/templates.h"

namespace cv {

void AnimationSystem::Awake() {
  animation_ = GetComponent<AnimationComponent>();
  flares_ = GetComponent<FlareComponent>();
  health_ = GetComponent<HealthComponent>();
  input_ = GetComponent<InputComponent>();
  physics_ = GetComponent<PhysicsComponent>();
}

void AnimationSystem::OnEnable() {
  if (HealthComponent* h = health_.Get())
    destroyed_ = EventSubscription<const DamageSource&>(h->OnDestroyed, [this](const DamageSource& s) { HandleDestroyed(s); });
  if (FlareComponent* f = flares_.Get())
    flareShot_ = EventSubscription<const std::string&>(f->OnShot, [this](const std::string&) {
      if (gameplayAircraftVisuals) gameplayAircraftVisuals->PlayFlareVfx();
    });
}

void AnimationSystem::OnDisable() {
  // The handlers capture this, so they must not outlive the enabled state; OnEnable subscribes
  // again.
  destroyed_.Reset();
  flareShot_.Reset();
}

void AnimationSystem::SystemSetup() {
  // Stays null without a model; the wreck and GetForwardWorldPosition then use this object's own
  // transform.
  JetTransform = gameplayAircraftVisuals ? gameplayAircraftVisuals->GetJetTransform() : nullptr;
  player = GetComponent<PlayerJetComponent>() != nullptr;
  SetDamageEffectState(false);
  SetHealEffectState(false);
  SetShieldEffectState(false);
}

void AnimationSystem::SystemUpdate() {
  // Comes before the early return, because the speed lines need neither the model nor the
  // animation values.
  UpdateSpeedLines();
  IGameplayAircraftVisuals* v = gameplayAircraftVisuals;
  const AnimationComponent* a = animation_.Get();
  if (!v || !a) return;
  v->UpdateAfterBurn(a->afterBurnIntensity);
  // The wings have no value of their own: their sweep follows the afterburn intensity.
  v->UpdateWingRotators(a->afterBurnIntensity);
  v->UpdateFlaps(a->flapLeftRotation, a->flapRightRotation);
  v->UpdateElevators(a->elevatorRotation);
  v->UpdateRudder(a->rudderRotation);
  v->UpdateBreak(a->isBraking);
  v->UpdateThrustChange(a->afterBurnIntensity, a->thrustChangeSpeed);
}

void AnimationSystem::OnPause(bool pause) {
  paused = pause;
  // Applied at once, so hiding the lines does not depend on a further SystemUpdate during the
  // pause.
  UpdateSpeedLines();
}

// Only the own jet shows speed lines: from 80 % throttle, fading in to an
// alpha of 0.3 at full throttle.
void AnimationSystem::UpdateSpeedLines() {
  if (!player) return;
  ParticleSystem* lines = velocityEffect.Get();
  const InputComponent* input = input_.Get();
  if (!lines || !input) return;
  const float p = input->buffer.propulsion;
  lines->gameObject()->SetActive(p >= 0.8f && !paused);
  Color c = lines->main.startColor;
  // Times 5 stretches the range 0.8 to 1 over 0 to 1: a throttle of 0.9 gives 0.5 and so an alpha
  // of 0.15. At exactly 0.8 the lines are active but still fully transparent.
  c.a = 0.3f * std::clamp((p - 0.8f) * 5.0f, 0.0f, 1.0f);
  lines->main.startColor = c;
}

void AnimationSystem::HandleDestroyed(const DamageSource&) {
  if (!explosionEffectData || explosionEffectData->JetExplosionPrefab().empty()) return;
  Transform* at = JetTransform.Get() ? JetTransform.Get() : transform();
  GameObject* wreck = Templates::Instantiate(explosionEffectData->JetExplosionPrefab());
  if (!wreck) return;
  wreck->transform()->SetPosition(at->position());
  // BrokenJetSystem::Start reads the effect data, so it has to be handed over before Start runs.
  // Of the velocity the wreck uses only X and Z; its fall speed is fixed.
  if (auto* broken = wreck->GetComponent<BrokenJetSystem>()) {
    if (const PhysicsComponent* body = physics_.Get()) broken->Velocity = body->velocity;
    // The wreck explodes with the match's list (a template outlives one match's assets).
    broken->explosionEffectData = explosionEffectData;
  }
}

void AnimationSystem::SetDamageEffectState(bool state) {
  if (gameplayAircraftVisuals) gameplayAircraftVisuals->SetDamageEffectVfx(state);
}
void AnimationSystem::SetHealEffectState(bool state) {
  if (gameplayAircraftVisuals) gameplayAircraftVisuals->SetHealEffectVfx(state);
}
void AnimationSystem::SetShieldEffectState(bool state) {
  if (gameplayAircraftVisuals) gameplayAircraftVisuals->SetShieldEffectVfx(state);
}

Vector3 AnimationSystem::GetForwardWorldPosition(float distance) const {
  const Transform* t = JetTransform.Get() ? JetTransform.Get() : transform();
  return t->position() + t->forward() * distance;
}

}  // namespace cv
