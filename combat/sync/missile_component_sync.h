#pragma once
// The missile component as the missile replication sees it. Put it on the
// missile template next to MissileComponent, MissileSyncSystem and
// MissileRemoteSystem.
#include <functional>
#include <string>

#include "combat/sync/missile_sync.h"
#include "combat/weapons/missile_animation_system.h"
#include "combat/weapons/missile_component.h"

namespace cv {

class SyncedMissileComponent : public Component, public ISyncedMissile {
 public:
  SyncedMissileComponent() = default;
  SyncedMissileComponent(const SyncedMissileComponent& other) : Component(other), missileTypes(other.missileTypes) {}

  float GetSpeed() const override { return missile_ ? missile_->speed : 0.0f; }
  void SetSpeed(float speed) override {
    if (missile_) missile_->speed = speed;
  }
  Event<>& ExplodedEvent() override { return missile_ ? missile_->OnExploded : none_; }
  Event<>& HitEvent() override { return missile_ ? missile_->OnHit : none_; }
  Event<bool>& MissedEvent() override { return missile_ ? missile_->OnMissed : noneBool_; }
  void Explode() override {
    if (missile_) missile_->Explode();
  }
  void Miss(bool deflected) override {
    if (missile_) missile_->Miss(deflected);
  }
  void RaiseHit() override {
    if (missile_) missile_->Hit();
  }
  // The type record is looked up by the caller's catalogue; only its id is
  // carried here when none was given.
  void SetupReplay(const std::string& missileId, std::int32_t predictDelay) override {
    if (!missile_) return;
    if (missile_->config.Id != missileId && missileTypes) {
      if (const Missile* type = missileTypes(missileId)) missile_->config = *type;
    }
    if (missile_->config.Id.empty()) missile_->config.Id = missileId;
    missile_->predictDelay = predictDelay;
    // The look follows the type (trail, explosion); the caller hides it until its tick.
    if (animation_) {
      animation_->Initialize();
      animation_->SetEnabled(true);
    }
  }
  void SetTarget(TargetableComponent* target) override {
    if (missile_) missile_->SetTarget(target);
  }
  std::int32_t TargetId() const override;
  std::string TypeId() const override { return missile_ ? missile_->config.Id : std::string(); }
  void SetVisible(bool visible) override {
    if (!animation_) return;
    if (visible) animation_->Show();
    else animation_->Hide();
  }

  // Missile type records by id (the weapon data's catalogue), set by the match.
  std::function<const Missile*(const std::string&)> missileTypes;

 protected:
  void Awake() override {
    missile_ = GetComponent<MissileComponent>();
    animation_ = GetComponent<MissileAnimationSystem>();
  }

 private:
  Ref<MissileComponent> missile_;
  Ref<MissileAnimationSystem> animation_;
  Event<> none_;
  Event<bool> noneBool_;
};

}  // namespace cv
