#pragma once
// What is coming at the own jet and what it hit: the incoming-missile
// distance with its far and close sounds, the hit flash, the damage flash;
// and two small pieces other screens use: the jet icon with its respawn
// count-down and the objective label.
#include <cstdint>
#include <memory>
#include <string>

#include "hud/player_hud_sub_view.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace cv {

class FlareData;
class HealthComponent;
class MachineGunSystem;
class TargetableComponent;
struct DamageSource;

class MissileWarningView : public PlayerHudSubView {
 public:
  const FlareData* flareData = nullptr;
  Ref<Text> missileDistanceText;
  Ref<Image> missileIcon, bg;
  float missileAlertMaxDistance = 1500.0f;
  Color colorFar = Color(1.0f, 0.69f, 0.4f, 1.0f);
  SpritePtr bgFar;
  Color colorClose = Color(1.0f, 0.349f, 0.4666f, 1.0f);
  SpritePtr bgClose;

  bool closeSoundPlaying = false, farSoundPlaying = false;
  Ref<TargetableComponent> targetableComponent;
  std::int32_t lastDistance = 0;

  void Setup(TargetableComponent* playerTargetable);

 protected:
  void Update() override;

 private:
  void SetLook(const Color& colour, const SpritePtr& background);
  void StopClose();
  void StopFar();
};

class HitEffect : public Component {
 public:
  Ref<CanvasGroup> hitEffectContainer;
  Ref<MachineGunSystem> machineGunSystem;  // the own jet's; found at the start when unset

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override { hit_.reset(); }

 private:
  std::shared_ptr<EventSubscription<>> hit_;
};

class DamageOverlay : public PlayerHudSubView {
 public:
  Ref<Image> image;

  void Setup(HealthComponent* healthComponent);

 protected:
  void OnDestroy() override;

 private:
  Ref<HealthComponent> health_;
  std::shared_ptr<EventSubscription<const DamageSource&, float>> damaged_;
};

class PlayerJetIcon : public Component {
 public:
  Ref<Image> JetIcon;
  Ref<CanvasGroup> jetCanvasGroup;
  Ref<Text> timerLabel;
  bool onTimer = false;
  float timer = 0.0f;

  void SetJetIconEnabled(bool isEnabled);
  void SetCountdown(float seconds);
  void SetTimer(float seconds) { timer = seconds; }

 protected:
  void Start() override { SetJetIconEnabled(true); }
  void Update() override;
};

class MissionObjectiveView : public Component {
 public:
  Ref<Text> text;
  void Show() { gameObject()->SetActive(true); }
  void Hide() { gameObject()->SetActive(false); }
  void SetText(const std::string& value) {
    if (Text* t = text.Get()) t->SetText(value);
  }
};

}  // namespace cv
