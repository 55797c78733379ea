#pragma once
// Short messages over the own jet's view (hit, destroyed, missed, evaded,
// convoy damaged), the stall alert while lift is short, the blinking
// missile warning while a missile homes on the jet, the caution while an
// enemy holds a lock, and the red overlay blinking with the warning.
// One toast plays at a time: hits and convoy losses cut the running one,
// misses and evasions wait their turn (they are dropped).
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "hud/player_hud_sub_view.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace cv {

class JetMissileSystem;
class MissileComponent;
class PhysicsComponent;
class ScoreComponent;
class Ship;
class TargetableComponent;
class TeamComponent;
struct DamageSource;

class ToastManager : public GenericHudSubView {
 public:
  // A value at most this small is invisible.
  static constexpr float Invisible = 1.401298e-45f;
  static constexpr float FadeIn = 0.2f, FadeOutAt = 1.2f, FadeOut = 0.2f;

  Ref<CanvasGroup> _destroyedToast, _missToast, _warningToast, _stallAlertIndicator, _hitToast, _convoyDamageToast,
      _cautionToast, _evadedToast;
  Color _defaultColor = Color(1, 0, 0, 0);
  Color _warningColor = Color(1, 0, 0, 0.35f);
  Ref<Image> _overlay;
  float _blinkTick = 0.0f;

  Ref<JetMissileSystem> _jetMissileSystem;
  Ref<TargetableComponent> targetableComponent;
  Ref<PhysicsComponent> _physicsComponent;
  Ref<TeamComponent> _teamComponent;
  Ref<ScoreComponent> _scoreComponent;

  bool _isWarningOn = false;
  float _stallAlertAlpha = 0.0f, _warningAlertAlpha = 0.0f;
  Sequence _tweenSequence;

  void Setup(TargetableComponent* playerTargetable, JetMissileSystem* playerMissiles, PhysicsComponent* playerPhysics,
             TeamComponent* playerTeam, ScoreComponent* playerScore);
  bool IsPlayingTween() const { return _tweenSequence.valid() && _tweenSequence.IsActive(); }

  void HitToast(bool isDestroyed);
  void ConvoyDamagedToast();
  void Missed();
  void MissileEvadedToast(bool deflected);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void CreateCanvasFadeInTween(CanvasGroup* target);
  void PreEmpt();
  void Unsubscribe();
  bool IsPaused() const;

  // Shared handles so that the template stays copyable; it holds none.
  std::shared_ptr<EventSubscription<>> kills_, hit_, missed_;
  std::shared_ptr<EventSubscription<MissileComponent*>> missileAdded_, missileRemoved_;
  std::map<MissileComponent*, std::pair<Ref<MissileComponent>, EventToken>> evaded_;
  std::vector<std::pair<Ref<Ship>, EventToken>> ships_;
};

// One image blinking red while a missile homes on the first player jet.
class OverlayController : public Component {
 public:
  Color _defaultColor = Color(1, 0, 0, 0);
  Color _warningColor = Color(1, 0, 0, 0.35f);
  Ref<Image> _image;
  Ref<TargetableComponent> targetableComponent;
  float _blinkTick = 0.0f;

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace cv
