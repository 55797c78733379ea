#pragma once
// Where to aim: the reticles ahead of the own jet, a marker over every
// target on screen (size by distance, health, name, flag, lives, colour by
// team and lock), the gun's lead point, arrows at the edge for whatever is
// off screen, and the ring that charges while a missile lock builds up.
// Everything here reads the jets' components and writes none of them.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/ui/pools/pool_factory.h"
#include "combat/jets/jet_components.h"
#include "hud/player_hud_sub_view.h"
#include "platform/math/color.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace cv {

class AnimationComponent;
class AnimationSystem;
class AutoShootSystem;
class Camera;
class JetCameraData;
class JetWeaponData;
class ShipData;
class TargetComponent;
class TargetableComponent;

class AimFollowUI : public Component {
 public:
  Ref<CanvasGroup> EnemyInfoContainer;
  Ref<RectTransform> EnemyHpFill;
  Ref<Image> ReticleImage, HpBarFillImage;
  Ref<Text> EnemyLabel;
  Ref<Image> Flag;
  // The dark plate under the name: neighbouring markers' names stay apart.
  Ref<Image> LabelPlate;
  Ref<CanvasGroup> LivesContainerCanvasGroup;
  Ref<RectTransform> LivesContainer;
  Ref<Text> LivesLabel;
  Ref<Image> LivesIcon;
  Color enemyBarColor = Color(1.0f, 0.35f, 0.4f, 1.0f);
  Color friendBarColor = Color(0.5f, 0.8f, 0.9f, 1.0f);

  Vector2 initialSize;  // the full health fill, taken on first use
  std::int32_t playerLives = 0;

  void SetInfoVisibility(float alpha);
  void SetHpFillColor(bool isEnemy);
  void SetHpFill(float hpFill);
  void SetLives(std::int32_t lives);
  // Sizes the plate to the name as it reads now and puts the flag just
  // before it; without a flag sprite the flag is hidden.
  void FitLabel();
  // Asked for every marker every frame.
  RectTransform* Rect() const { return gameObject() ? gameObject()->GetComponentCached<RectTransform>() : nullptr; }

 protected:
  void Update() override;

 private:
  // What the last fit was made for: the fit runs every frame, and a name,
  // its place and its flag change rarely.
  struct FitInputs {
    float width = 0.0f, x = 0.0f, y = 0.0f, height = 0.0f, flagWidth = 0.0f;
    const Image* plate = nullptr;
    const Image* flag = nullptr;
    bool flagShown = false;
    bool Same(const FitInputs& o) const {
      return width == o.width && x == o.x && y == o.y && height == o.height && flagWidth == o.flagWidth &&
             plate == o.plate && flag == o.flag && flagShown == o.flagShown;
    }
  };
  FitInputs fitted_;
  bool hasFitted_ = false;
};

class AimOuterFollow : public Component {
 public:
  Color allyColor = Color(0.5f, 0.8f, 0.9f, 1.0f);
  Color enemyColor = Color(1.0f, 0.349f, 0.4666f, 1.0f);
  Ref<Image> innerImage, outlineImage, shipOuterFollow, shipInternal;

  void SetColor(bool isEnemy);
  void SetAlpha(float alpha);
  void SetShipOuterFollow(bool isShip);
  // Asked for every marker every frame.
  RectTransform* Rect() const { return gameObject() ? gameObject()->GetComponentCached<RectTransform>() : nullptr; }

 protected:
  void Update() override;
};

// The gun's lead point over a target.
class LeadIndicator : public Component {};

class TargetScreen : public PlayerHudSubView {
 public:
  struct OuterArrowConfig {
    bool IgnoreDistance = false;
    bool ShowTargetsInSight = false;
    float DistanceFromCenter = 300.0f;  // pixels
    float ArrowScale = 1.0f;
    float TargetAngleFromPlayer = 0.0f;  // degrees
  };

  static constexpr float MissileChargeFullRotation = 360.0f;
  static constexpr int DefaultPoolMaxSize = 10;

  Color InSightColor = Color(1, 1, 1, 1);
  Color AllyColor = Color(0.5f, 0.8f, 0.9f, 1);
  Color ChargingColor = Color(1, 0.69f, 0.4f, 1);
  Color ChargedColor = Color(1, 0.349f, 0.4666f, 1);
  Color clanTagColor = Color(1, 0.9647059f, 0.654902f, 1);

  // Authored.
  const JetCameraData* cameraData = nullptr;
  const ShipData* shipData = nullptr;
  const JetWeaponData* jetWeaponData = nullptr;
  Ref<Transform> jetAimReticleTransform, jetAimReticleHorizonTransform, jetInnerReticleTransform;
  Ref<AimFollowUI> targetFollowPrefab;
  Ref<LeadIndicator> leadIndicatorPrefab;
  Ref<AimOuterFollow> outerTargetFollowPrefab;
  Ref<Transform> targetFollowContainer;
  Ref<RectTransform> aimChargeContainer;
  Ref<Image> aimCharge;
  Ref<Transform> outerTargetsRect;
  OuterArrowConfig defaultOuterArrowConfig;

  // Set by Setup.
  Ref<AutoShootSystem> autoShootSystem;
  Ref<PlayerJetComponent> playerJetComponent;
  Ref<TargetComponent> targetComponent;
  Ref<TeamComponent> teamComponent;
  Ref<AnimationSystem> animationSystem;
  Ref<Camera> mainCamera;

  std::vector<Ref<AimFollowUI>> targetFollows;
  std::vector<Ref<LeadIndicator>> leadIndicators;
  std::vector<Ref<AimOuterFollow>> outerTargetFollows;
  OuterArrowConfig currentOuterArrowConfig;
  bool initialized = false;
  bool lockedIn = false;

  void Setup(PlayerJetComponent* playerJet, AnimationComponent* unused, TargetComponent* target,
             AutoShootSystem* autoShoot, AnimationSystem* animation, TeamComponent* team, Camera* camera);
  void SetOuterArrowConfig(const OuterArrowConfig& newConfig) { currentOuterArrowConfig = newConfig; }
  bool IsVisible(const Vector3& worldPoint) const;

 protected:
  void LateUpdate() override;

 private:
  void UpdateReticles();
  void UpdateMarkers();
  void UpdateArrows();
  void UpdateLockRing();
  float TimeToLock() const;
  Team PlayerTeam() const { return teamComponent ? teamComponent->team : Team::None; }

  // Made by Setup; copies of the template (which has none) share nothing.
  std::shared_ptr<PoolFactory::Pool<AimFollowUI>> markerPool_;
  std::shared_ptr<PoolFactory::Pool<LeadIndicator>> leadPool_;
  std::shared_ptr<PoolFactory::Pool<AimOuterFollow>> arrowPool_;
  // The auto-shooter's visible targets, asked once a frame (scratch).
  std::vector<const TargetableComponent*> visibleScratch_;
};

using OuterArrowConfig = TargetScreen::OuterArrowConfig;

}  // namespace cv
