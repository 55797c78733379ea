/*
 * Keeps the link between a missile and its target in step on both sides, and passes the target's
 * flare shots on as OnFlare. SetTarget is the one place that changes the link; Miss and OnDestroy
 * both end in it.
 */
#include "combat/weapons/missile_component.h"

#include "shell/audio/audio_manager.h"
#include "combat/jets/targeting.h"
#include "combat/weapons/flare_component.h"
#include "match/net/match_routes.h"

namespace cv {

MissileComponent::MissileComponent(const MissileComponent& other)
    : Component(other), config(other.config), speed(other.speed), damageMultiplier(other.damageMultiplier),
      predictDelay(other.predictDelay) {}

TargetableComponent* MissileComponent::Target() const { return target_.Get(); }

void MissileComponent::Awake() { AudioManager::PlaySound("play_sfx_ph_missile_loop", gameObject()); }

void MissileComponent::OnDestroy() {
  AudioManager::PlaySound("stop_sfx_ph_missile_loop", gameObject());
  SetTarget(nullptr);
}

Vector3 MissileComponent::PredictedPosition() const {
  // With 0.025 s ticks, a predictDelay of 4 at speed 300 gives 4 × 0.025 × 300 = 30 units ahead
  // along the nose.
  return transform()->position() + transform()->forward() * (static_cast<float>(predictDelay) * netcode::TickSeconds * speed);
}

void MissileComponent::SetTarget(TargetableComponent* value) {
  if (TargetableComponent* current = target_.Get()) {
    if (FlareComponent* flares = targetFlares_.Get()) flares->OnShot.Remove(flareToken_);
    current->RemoveMissile(this);
  }
  // Cleared even when the old target no longer exists, so no stale token is kept for the next
  // target.
  targetFlares_ = nullptr;
  flareToken_ = 0;
  if (value) {
    if (FlareComponent* flares = value->GetComponent<FlareComponent>()) {
      targetFlares_ = flares;
      flareToken_ = flares->OnShot.Add([this](const std::string& id) { HandleFlareShot(id); });
    }
    value->AddMissile(this);
  }
  target_ = value;
}

void MissileComponent::Explode() {
  AudioManager::PlaySound("stop_sfx_ph_missile_loop", gameObject());
  OnExploded.Raise();
}

void MissileComponent::Miss(bool deflected) {
  // Raised before the target is dropped, so listeners can still read Target().
  OnMissed.Raise(deflected);
  SetTarget(nullptr);
}

void MissileComponent::HandleFlareShot(const std::string& /*flareId*/) { OnFlare.Raise(); }

}  // namespace cv
