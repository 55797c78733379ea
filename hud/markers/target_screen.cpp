/*
 * Draws the targeting overlay: the jet's reticles, a marker and a lead indicator on targets,
 * arrows towards those off to the side, and the missile lock ring. Setup hands over the jet's
 * components, makes three pools and sets initialized, without which LateUpdate does nothing.
 * Markers and arrows are dealt out afresh each frame over TargetableComponent::Pool(): the first i
 * entries of a list serve this frame's targets and the surplus goes back to its pool. The marker
 * and lead lists grow and shrink in step, so one index serves both. AimFollowUI and AimOuterFollow
 * size and colour a single marker or arrow.
 */
#include "hud/markers/target_screen.h"

#include <algorithm>
#include <string>

#include "shell/audio/audio_manager.h"
#include "shell/text/clan_utils.h"
#include "combat/data/ship_data.h"
#include "combat/health/health_component.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/jets/targeting.h"
#include "combat/visuals/animation_system.h"
#include "combat/visuals/jet_camera.h"
#include "combat/weapons/guns.h"
#include "platform/math/mathf.h"
#include "platform/render/camera.h"
#include "platform/tween/tween_shortcuts.h"
#include "platform/ui/canvas.h"

namespace cv {

namespace {
Quaternion RollAboutNormal(float degrees) { return Quaternion::Euler(0.0f, 0.0f, degrees); }
Color WithAlpha(Color c, float a) {
  c.a = a;
  return c;
}
// Euler angles come in [0, 360); the bank reads better as -180..180.
float Signed(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }
const JetCameraConfig& CameraConfig(const JetCameraData* data) {
  static const JetCameraConfig authored;
  return data ? data->RemoteConfig() : authored;
}
}  // namespace

// --- AimFollowUI ------------------------------------------------------------

void AimFollowUI::SetInfoVisibility(float alpha) {
  if (CanvasGroup* g = EnemyInfoContainer.Get()) g->SetAlpha(alpha);
  if (CanvasGroup* g = LivesContainerCanvasGroup.Get()) g->SetAlpha(alpha);
}

void AimFollowUI::SetHpFillColor(bool isEnemy) {
  if (Image* fill = HpBarFillImage.Get()) fill->SetColor(isEnemy ? enemyBarColor : friendBarColor);
}

// The full size is recorded on the first call, because later calls overwrite the size it is read
// from; a zero size means not recorded yet. A bar 80 wide at 0.25 becomes 20.
void AimFollowUI::SetHpFill(float hpFill) {
  RectTransform* fill = EnemyHpFill.Get();
  if (!fill) return;
  if (initialSize == Vector2::zero()) initialSize = fill->sizeDelta();
  fill->SetSizeDelta({initialSize.x * hpFill, initialSize.y});
}

void AimFollowUI::SetLives(std::int32_t lives) {
  if (lives == playerLives) return;
  playerLives = lives;
  if (Text* label = LivesLabel.Get()) label->SetText("<size=30>x</size>" + std::to_string(lives));
}

// Fits the plate and the flag to the label's text. Everything the fit reads is gathered in
// FitInputs first, so a new dependency must be added there and to its comparison, or a change in
// it would be skipped.
void AimFollowUI::FitLabel() {
  Text* label = EnemyLabel.Get();
  if (!label) return;
  const float width = label->text().empty() ? 0.0f : label->preferredWidth();
  const Vector2 at = label->rectTransform()->anchoredPosition();
  Image* plate = LabelPlate.Get();
  Image* flag = Flag.Get();
  FitInputs inputs;
  inputs.width = width;
  inputs.x = at.x;
  inputs.y = at.y;
  inputs.height = label->rectTransform()->sizeDelta().y;
  inputs.plate = plate;
  inputs.flag = flag;
  inputs.flagShown = flag && flag->sprite() != nullptr;
  inputs.flagWidth = flag ? flag->rectTransform()->sizeDelta().x : 0.0f;
  // Only this fit moves the plate and the flag: the same inputs, the same fit.
  if (hasFitted_ && inputs.Same(fitted_)) return;
  fitted_ = inputs;
  hasFitted_ = true;
  constexpr float kPad = 6.0f;
  if (plate) {
    plate->gameObject()->SetActive(width > 0.0f);
    plate->rectTransform()->SetAnchoredPosition(at);
    plate->rectTransform()->SetSizeDelta({width + 2.0f * kPad, inputs.height});
  }
  if (flag) {
    flag->gameObject()->SetActive(inputs.flagShown);
    // Puts the flag left of the plate. With a label at x 0 that is 100 wide and a flag 20 wide, x
    // is -50 - 6 - 2 - 10 = -68, which leaves a gap of 2 beyond the padding.
    flag->rectTransform()->SetAnchoredPosition({at.x - width * 0.5f - kPad - 2.0f - inputs.flagWidth * 0.5f, at.y});
  }
}

void AimFollowUI::Update() {
  const RectTransform* rect = Rect();
  if (!rect) return;
  // An 80-wide marker gives scale 1, and 0.2 is the floor. The cap below is on the vector's
  // length, k times the root of 3, so each axis stops at about 1.73: a width of 160 gives 2 and is
  // cut to that.
  const float k = std::max(rect->sizeDelta().x / 80.0f, 0.2f);
  Vector3 s(k, k, k);
  if (s.magnitude() > 3.0f) s = s.normalized() * 3.0f;
  if (CanvasGroup* g = EnemyInfoContainer.Get()) g->transform()->SetLocalScale(s);
  if (RectTransform* lives = LivesContainer.Get()) lives->SetLocalScale(s);
}

// --- AimOuterFollow ---------------------------------------------------------

void AimOuterFollow::SetColor(bool isEnemy) {
  const Color c = isEnemy ? enemyColor : allyColor;
  if (Image* i = innerImage.Get()) i->SetColor(c);
  if (Image* o = outlineImage.Get()) o->SetColor(c);
}

void AimOuterFollow::SetAlpha(float alpha) {
  if (Image* i = innerImage.Get()) i->SetColor(WithAlpha(i->color(), alpha));
}

// One call switches both looks, so that the ship icon and the arrow's two images are not active
// together.
void AimOuterFollow::SetShipOuterFollow(bool isShip) {
  if (Image* s = shipOuterFollow.Get()) s->gameObject()->SetActive(isShip);
  if (Image* i = innerImage.Get()) i->gameObject()->SetActive(!isShip);
  if (Image* o = outlineImage.Get()) o->gameObject()->SetActive(!isShip);
}

void AimOuterFollow::Update() {
  // Set in world space each frame, so that the picture stays upright while the arrow around it
  // turns.
  if (Image* s = shipInternal.Get()) s->transform()->SetRotation(Quaternion::identity());
}

// --- TargetScreen -----------------------------------------------------------

void TargetScreen::Setup(PlayerJetComponent* playerJet, AnimationComponent* /*unused*/, TargetComponent* target,
                         AutoShootSystem* autoShoot, AnimationSystem* animation, TeamComponent* team,
                         Camera* camera) {
  playerJetComponent = playerJet;
  targetComponent = target;
  autoShootSystem = autoShoot;
  animationSystem = animation;
  teamComponent = team;
  mainCamera = camera;
  targetFollows.clear();
  leadIndicators.clear();
  outerTargetFollows.clear();
  Transform* container = targetFollowContainer.Get();
  leadPool_ = std::make_shared<PoolFactory::Pool<LeadIndicator>>(
      PoolFactory::TemplatePool<LeadIndicator>(leadIndicatorPrefab.Get(), container, DefaultPoolMaxSize));
  markerPool_ = std::make_shared<PoolFactory::Pool<AimFollowUI>>(
      PoolFactory::TemplatePool<AimFollowUI>(targetFollowPrefab.Get(), container, DefaultPoolMaxSize));
  arrowPool_ = std::make_shared<PoolFactory::Pool<AimOuterFollow>>(
      PoolFactory::TemplatePool<AimOuterFollow>(outerTargetFollowPrefab.Get(), transform(), DefaultPoolMaxSize));
  currentOuterArrowConfig = defaultOuterArrowConfig;
  // Set last, because LateUpdate uses the pools as soon as this is true.
  initialized = true;
}

// Viewport coordinates run from 0 to 1 across the screen. The z test is needed too: a point behind
// the camera can project inside that square.
bool TargetScreen::IsVisible(const Vector3& worldPoint) const {
  const Camera* camera = mainCamera.Get();
  if (!camera) return false;
  const Vector3 v = camera->WorldToViewportPoint(worldPoint);
  return v.x > 0.0f && v.y > 0.0f && v.z > 0.0f && v.x < 1.0f && v.y < 1.0f;
}

float TargetScreen::TimeToLock() const {
  static const JetMissileConfig authored;
  return jetWeaponData ? jetWeaponData->Missile().TimeToLock : authored.TimeToLock;
}

void TargetScreen::LateUpdate() {
  if (!initialized || !mainCamera) return;
  UpdateReticles();
  UpdateMarkers();
  UpdateArrows();
  UpdateLockRing();
}

// Places each reticle where a point ahead of the jet, at its configured distance, falls on screen.
// The projection's z is depth, not a place in the overlay, so it is replaced by 0.
void TargetScreen::UpdateReticles() {
  const AnimationSystem* animation = animationSystem.Get();
  const Camera* camera = mainCamera.Get();
  if (!animation) return;
  const JetCameraConfig& config = CameraConfig(cameraData);
  const Vector3 outer = camera->WorldToScreenPoint(animation->GetForwardWorldPosition(config.OuterReticleDistance));
  const Vector3 inner = camera->WorldToScreenPoint(animation->GetForwardWorldPosition(config.InnerReticleDistance));
  if (Transform* reticle = jetAimReticleTransform.Get()) {
    reticle->SetPosition({outer.x, outer.y, 0.0f});
    const float bank = animation->JetTransform ? Signed(animation->JetTransform->localEulerAngles().z) : 0.0f;
    reticle->SetLocalRotation(RollAboutNormal(bank));
  }
  if (Transform* horizon = jetAimReticleHorizonTransform.Get()) {
    // The negated roll turns the horizon against the jet: an angle of 350 reads as -10 and the
    // line turns by +10.
    const float roll = playerJetComponent ? Signed(playerJetComponent->transform()->eulerAngles().z) : 0.0f;
    horizon->SetLocalRotation(RollAboutNormal(-roll));
  }
  if (Transform* innerReticle = jetInnerReticleTransform.Get()) {
    innerReticle->SetPosition({inner.x, inner.y, 0.0f});
    // A distance of zero or less switches the inner reticle off.
    innerReticle->gameObject()->SetActive(config.InnerReticleDistance > 0.0f);
  }
}

// Walks the pool once, giving each shown target the next marker and lead indicator. The player's
// own object, targets without a team and those with showReticle off take no slot.
void TargetScreen::UpdateMarkers() {
  const Camera* camera = mainCamera.Get();
  const AutoShootSystem* autoShoot = autoShootSystem.Get();
  const GameObject* own = autoShoot ? autoShoot->gameObject() : nullptr;
  const JetCameraConfig& config = CameraConfig(cameraData);
  const Team playerTeam = PlayerTeam();
  const TargetComponent* lock = targetComponent.Get();
  const Vector3 viewer = playerJetComponent ? playerJetComponent->transform()->position() : camera->transform()->position();
  // Sized as a 10-unit object seen at its distance: the distance is in
  // screen pixels, the marker's size in canvas units.
  const Vector3 r = camera->transform()->right();
  // GetComponentInParent with each level's remembered lookup: asked every frame.
  const Canvas* canvas = nullptr;
  for (const Transform* t = transform(); t && !canvas; t = t->parent())
    canvas = t->gameObject()->GetComponentCached<Canvas>();
  const float pixelsPerUnit = canvas && canvas->scaleFactor() > 0.0f ? canvas->scaleFactor() : 1.0f;
  // Made once for every marker (the list is built afresh on each ask).
  visibleScratch_.clear();
  if (autoShoot) {
    const auto& visible = autoShoot->VisibleTargets();
    visibleScratch_.assign(visible.begin(), visible.end());
  }
  std::size_t i = 0;
  for (const auto& [id, target] : TargetableComponent::Pool()) {
    if (!target || target->gameObject() == own) continue;
    const TeamComponent* team = target->GetTeamComponent();
    if (!team || !target->showReticle) continue;
    if (targetFollows.size() < i + 1) {
      targetFollows.push_back(markerPool_->Get());
      leadIndicators.push_back(leadPool_->Get());
    }
    AimFollowUI* marker = targetFollows[i].Get();
    LeadIndicator* lead = leadIndicators[i].Get();
    ++i;
    if (!marker) continue;
    const Vector3 p = target->Position();
    const Vector3 a = camera->WorldToScreenPoint(p + r * 5.0f);
    const Vector3 b = camera->WorldToScreenPoint(p - r * 5.0f);
    // Two points 120 pixels apart under a scale factor of 2 give 60 canvas units, before the
    // configured limits.
    const float s = Mathf::Clamp(Vector2::Distance({a.x, a.y}, {b.x, b.y}) / pixelsPerUnit,
                                 config.EnemyReticleSize.Min, config.EnemyReticleSize.Max);
    if (RectTransform* rect = marker->Rect()) rect->SetSizeDelta({s, s});
    const Vector3 screen = camera->WorldToScreenPoint(p);
    // The z is depth: a target behind the camera projects too, so its marker must be hidden.
    marker->gameObject()->SetActive(screen.z > 0.0f);
    marker->transform()->SetPosition({screen.x, screen.y, 0.0f});

    if (lead) {
      const bool canShoot = autoShoot && autoShoot->CanShootMachineGun(*target);
      lead->gameObject()->SetActive(canShoot && target->showLeadingIndicator);
      if (canShoot) {
        const Vector3 l = camera->WorldToScreenPoint(autoShoot->GetLeadingPosition(*target));
        lead->transform()->SetPosition({l.x, l.y, 0.0f});
      }
    }

    const HealthComponent* health = target->GetHealthComponent();
    if (health) marker->SetLives(health->Lives());
    if (!target->showInfo) {
      marker->SetInfoVisibility(0.0f);
    } else if (health) {
      const float d = Vector3::Distance(viewer, p);
      // The floor of 1 avoids a division by zero when Max equals Min. With limits 500 and 1500, a
      // target 1000 away gets alpha 0.5.
      const float range = std::max(config.ReticleInfoDistance.Max - config.ReticleInfoDistance.Min, 1.0f);
      marker->SetInfoVisibility(Mathf::Lerp(1.0f, 0.0f, (d - config.ReticleInfoDistance.Min) / range));
      marker->SetHpFill(health->MaxHealth() > 0.0f ? health->Health() / health->MaxHealth() : 0.0f);
    }

    const bool ally = team->team == playerTeam;
    Color colour = ally ? AllyColor : InSightColor;
    // The lock's colours take the place of ally or enemy: charging while timeLocking is below the
    // lock time, charged once it reaches it. The alpha is cut afterwards, so a target not in
    // VisibleTargets looks faint in either case.
    if (lock && lock->CurrentTarget() == target)
      colour = TimeToLock() > lock->timeLocking ? ChargingColor : ChargedColor;
    bool visible = false;
    for (const TargetableComponent* v : visibleScratch_) visible = visible || v == target;
    if (!visible) colour.a = 0.2f;
    if (Image* reticle = marker->ReticleImage.Get()) reticle->SetColor(colour);

    if (Text* label = marker->EnemyLabel.Get()) {
      if (const NameComponent* name = target->GetNameComponent()) {
        label->SetText(ClanUtils::GetNameTag(name->playerName, name->clanTag, clanTagColor));
        if (Image* flag = marker->Flag.Get()) flag->SetSpriteByName(name->flag);
      } else {
        label->SetText(ally ? "Ally" : "Enemy");
        if (Image* flag = marker->Flag.Get()) flag->SetSprite(nullptr);
      }
      // Comes after the text and the flag's sprite are set, since the fit measures both.
      marker->FitLabel();
    }
    marker->SetHpFillColor(!ally);
  }
  while (targetFollows.size() > i) {
    markerPool_->Release(targetFollows.back());
    leadPool_->Release(leadIndicators.back());
    targetFollows.pop_back();
    leadIndicators.pop_back();
  }
}

// Points an arrow at targets that lie at least TargetAngleFromPlayer off the jet's nose, leaving
// out those in sight unless ShowTargetsInSight is set. Without a player i stays 0, so the closing
// loop returns every arrow.
void TargetScreen::UpdateArrows() {
  const PlayerJetComponent* player = playerJetComponent.Get();
  const Camera* camera = mainCamera.Get();
  std::size_t i = 0;
  if (player) {
    const GameObject* own = autoShootSystem ? autoShootSystem->gameObject() : player->gameObject();
    const Transform* jet = player->transform();
    const Vector3 centre = outerTargetsRect ? outerTargetsRect->position() : Vector3::zero();
    const JetCameraConfig& config = CameraConfig(cameraData);
    const OuterArrowConfig& arrows = currentOuterArrowConfig;
    const bool shipsInScreen = !shipData || shipData->RemoteConfig().ShowShipsInScreen;
    const bool shipIcons = shipData && shipData->RemoteConfig().ShowShipsWithDifferentIcons;
    const Team playerTeam = PlayerTeam();
    for (const auto& [id, target] : TargetableComponent::Pool()) {
      if (!target) continue;
      const Vector3 p = target->Position();
      // Projected once: the screen point below is this viewport point's.
      const Vector3 view = camera ? camera->WorldToViewportPoint(p) : Vector3::zero();
      const bool inSight = camera && view.x > 0.0f && view.y > 0.0f && view.z > 0.0f && view.x < 1.0f && view.y < 1.0f;
      if (inSight && !arrows.ShowTargetsInSight) continue;
      if (target->gameObject() == own || !target->showDirection) continue;
      // An arrow taken here is counted only at the end of the body. If the angle test drops the
      // target, the next one uses the same arrow, or the closing loop releases it.
      if (outerTargetFollows.size() < i + 1) outerTargetFollows.push_back(arrowPool_->Get());
      AimOuterFollow* arrow = outerTargetFollows[i].Get();

      const float angle = Vector3::Angle(p - jet->position(), jet->forward());
      Vector3 n = (camera->ViewportToScreenPoint(view) - centre).normalized();
      if (angle < arrows.TargetAngleFromPlayer) continue;
      // A point behind the camera comes out mirrored through the middle of the screen with
      // negative depth, so the direction is flipped back.
      if (n.z < 0.0f) n = -n;
      if (!arrow) {
        ++i;
        continue;
      }
      const bool objective = target->icon == Icon::Objective;
      arrow->gameObject()->SetActive(shipsInScreen || !objective);
      // Only the direction matters here: the anchored position read back below is stretched to
      // DistanceFromCenter. One of zero length has no direction and is left alone.
      arrow->transform()->SetPosition(centre + n * 100.0f);
      arrow->transform()->SetLocalScale({arrows.ArrowScale, arrows.ArrowScale, arrows.ArrowScale});
      arrow->SetShipOuterFollow(shipIcons && !objective);
      const float d = Vector3::Distance(jet->position(), p);
      arrow->SetAlpha(arrows.IgnoreDistance || d < config.OuterFollowDistance.Min ? 1.0f : 0.0f);
      const TeamComponent* team = target->GetTeamComponent();
      arrow->SetColor(!team || team->team != playerTeam);
      if (RectTransform* rect = arrow->Rect()) {
        const Vector2 anchored = rect->anchoredPosition();
        if (anchored.magnitude() > 0.0f) rect->SetAnchoredPosition(anchored.normalized() * arrows.DistanceFromCenter);
      }
      // Measured from the screen's right: a target straight up, n = (0, 1), turns the arrow by 90
      // degrees.
      arrow->transform()->SetLocalRotation(RollAboutNormal(Vector2::SignedAngle(Vector2(1, 0), Vector2(n.x, n.y))));
      ++i;
    }
  }
  while (outerTargetFollows.size() > i) {
    arrowPool_->Release(outerTargetFollows.back());
    outerTargetFollows.pop_back();
  }
}

void TargetScreen::UpdateLockRing() {
  RectTransform* ring = aimChargeContainer.Get();
  const TargetComponent* lock = targetComponent.Get();
  const TargetableComponent* target = lock ? lock->CurrentTarget() : nullptr;
  if (!ring) return;
  if (!target) {
    ring->gameObject()->SetActive(false);
    // Clearing this lets the next lock play its punch and sound again.
    lockedIn = false;
    return;
  }
  const Vector3 screen = mainCamera->WorldToScreenPoint(target->Position());
  ring->SetPosition({screen.x, screen.y, 0.0f});
  const float T = TimeToLock();
  const float t = lock->timeLocking;
  if (T > t) {
    // Unwinds from a full turn towards none as the lock builds: with T 2 and t 0.5, three quarters
    // of MissileChargeFullRotation are left.
    ring->SetLocalRotation(RollAboutNormal((1.0f - t / T) * MissileChargeFullRotation));
    if (Image* charge = aimCharge.Get()) charge->SetColor(ChargingColor);
    lockedIn = false;
  } else {
    if (Image* charge = aimCharge.Get()) charge->SetColor(ChargedColor);
    // This branch runs every frame while the lock holds; lockedIn limits the punch and the sound
    // to the first.
    if (!lockedIn) {
      DOPunchScale(ring->transform(), {1.2f, 1.2f, 1.2f}, 0.1f, 1, 1.0f);
      AudioManager::PlaySound(AudioManager::SfxLockOn, gameObject());
      lockedIn = true;
    }
  }
  ring->gameObject()->SetActive(true);
}

}  // namespace cv
