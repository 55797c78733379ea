/*
 * Turns combat events and per-frame jet state into alpha and colour changes on the HUD. Setup
 * subscribes to the jet's score, missile and targeting events, and their handlers start one-shot
 * toasts that share a single tween sequence. Update polls instead: it reads lift, locks and homing
 * missiles and eases the continuous alerts, and the evaded toast's alpha links the two by holding
 * the warnings back. Sources may be destroyed before the HUD, so teardown asks whether each still
 * exists.
 */
#include "hud/toast_manager.h"

#include <cmath>

#include "combat/convoy/ship.h"
#include "combat/jets/flight_systems.h"
#include "combat/jets/jet_components.h"
#include "combat/jets/targeting.h"
#include "combat/match/score_component.h"
#include "combat/weapons/jet_missile_system.h"
#include "combat/weapons/missile_component.h"
#include "hud/subscription_owner.h"
#include "platform/scene/time.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

namespace {
bool IsInvisible(float alpha) { return alpha <= ToastManager::Invisible; }
// Per-frame smoothing, as authored: not scaled by the frame time.
void MoveAlpha(CanvasGroup* group, float target, float factor) {
  if (group) group->SetAlpha(group->alpha() + (target - group->alpha()) * factor);
}
float AlphaOf(const Ref<CanvasGroup>& group) { return group ? group->alpha() : 0.0f; }
}  // namespace

void ToastManager::Setup(TargetableComponent* playerTargetable, JetMissileSystem* playerMissiles,
                         PhysicsComponent* playerPhysics, TeamComponent* playerTeam, ScoreComponent* playerScore) {
  // Must come before the new references are stored, since it asks the old ones whether their
  // sources still exist.
  Unsubscribe();
  targetableComponent = playerTargetable;
  _jetMissileSystem = playerMissiles;
  _physicsComponent = playerPhysics;
  _teamComponent = playerTeam;
  _scoreComponent = playerScore;
  if (playerScore) kills_ = std::make_shared<EventSubscription<>>(playerScore->OnIncrementedKills, [this] { HitToast(true); });
  if (playerMissiles) {
    hit_ = std::make_shared<EventSubscription<>>(playerMissiles->OnHit, [this] { HitToast(false); });
    missed_ = std::make_shared<EventSubscription<>>(playerMissiles->OnMissed, [this] { Missed(); });
  }
  if (playerTargetable) {
    missileAdded_ = std::make_shared<EventSubscription<MissileComponent*>>(playerTargetable->OnMissileAdded, [this](MissileComponent* m) {
      // A repeated add would overwrite the stored token and leave the first handler attached to
      // the missile with no way to remove it.
      if (!m || evaded_.count(m)) return;
      evaded_[m] = {Ref<MissileComponent>(m), m->OnMissed.Add([this](bool deflected) { MissileEvadedToast(deflected); })};
    });
    missileRemoved_ =
        std::make_shared<EventSubscription<MissileComponent*>>(playerTargetable->OnMissileRemoved, [this](MissileComponent* m) {
          auto found = evaded_.find(m);
          if (found == evaded_.end()) return;
          // The raw pointer serves only as a key here; the Ref tells whether the missile still
          // exists to remove the handler from.
          if (MissileComponent* alive = found->second.first.Get()) alive->OnMissed.Remove(found->second.second);
          evaded_.erase(found);
        });
  }
}

void ToastManager::Start() {
  // Only defenders are told of the convoy's losses.
  if (!_teamComponent || _teamComponent->team != Team::Defender) return;
  for (Ship* ship : ComponentsContainer<Ship>::Iterate())
    ships_.emplace_back(Ref<Ship>(ship), ship->OnDestroyed.Add([this](const DamageSource&) { ConvoyDamagedToast(); }));
}

void ToastManager::OnDestroy() { Unsubscribe(); }

void ToastManager::Unsubscribe() {
  EndSubscription(kills_, static_cast<bool>(_scoreComponent));
  EndSubscription(hit_, static_cast<bool>(_jetMissileSystem));
  EndSubscription(missed_, static_cast<bool>(_jetMissileSystem));
  EndSubscription(missileAdded_, static_cast<bool>(targetableComponent));
  EndSubscription(missileRemoved_, static_cast<bool>(targetableComponent));
  for (auto& [missile, entry] : evaded_)
    if (MissileComponent* alive = entry.first.Get()) alive->OnMissed.Remove(entry.second);
  evaded_.clear();
  for (auto& [ship, token] : ships_)
    if (Ship* alive = ship.Get()) alive->OnDestroyed.Remove(token);
  ships_.clear();
}

// Fades in from 0 to 0.2 s, holds at full, and fades out from 1.2 to 1.4 s, because Insert places
// the second tween at an absolute time. A null target leaves the previous sequence in place.
void ToastManager::CreateCanvasFadeInTween(CanvasGroup* target) {
  if (!target) return;
  _tweenSequence = DOTween::MakeSequence();
  _tweenSequence.Append(DOFade(target, 1.0f, FadeIn));
  _tweenSequence.Insert(FadeOutAt, DOFade(target, 0.0f, FadeOut));
}

void ToastManager::PreEmpt() {
  // Completing jumps to the end of the sequence, where alpha is 0, so a cut toast does not stay
  // half visible under the next one.
  if (IsPlayingTween()) _tweenSequence.Complete(false);
}

void ToastManager::HitToast(bool isDestroyed) {
  PreEmpt();
  CreateCanvasFadeInTween(isDestroyed ? _destroyedToast.Get() : _hitToast.Get());
}

void ToastManager::ConvoyDamagedToast() {
  PreEmpt();
  CreateCanvasFadeInTween(_convoyDamageToast.Get());
}

void ToastManager::Missed() {
  if (!IsPlayingTween()) CreateCanvasFadeInTween(_missToast.Get());
}

void ToastManager::MissileEvadedToast(bool deflected) {
  if (deflected && !IsPlayingTween()) CreateCanvasFadeInTween(_evadedToast.Get());
}

bool ToastManager::IsPaused() const { return _physicsComponent && _physicsComponent->paused; }

namespace {
// The warning colour pulsing about 2.4 times a second.
Color Blinking(Color warning, float tick) {
  // Maps the sine from -1..1 to 0..1, so tick 0 gives 0.5; the colour's own alpha (0.35 by
  // default) is overwritten.
  warning.a = (std::sin(tick * 15.0f) + 1.0f) * 0.5f;
  return warning;
}
}  // namespace

void ToastManager::Update() {
  const bool paused = IsPaused();
  const float evaded = AlphaOf(_evadedToast);

  // The stall alert yields to the warning, the caution and the evaded toast. It jumps straight to
  // 0 or 1 when all three are invisible, and otherwise loses a tenth of its alpha per frame.
  if (IsInvisible(AlphaOf(_warningToast)) && IsInvisible(AlphaOf(_cautionToast)) && IsInvisible(evaded)) {
    const bool stalling = _physicsComponent && _physicsComponent->airSupport < 0.95f && !paused;
    _stallAlertAlpha = stalling ? 1.0f : 0.0f;
    if (CanvasGroup* stall = _stallAlertIndicator.Get()) stall->SetAlpha(_stallAlertAlpha);
  } else {
    _stallAlertAlpha = 0.0f;
    MoveAlpha(_stallAlertIndicator.Get(), 0.0f, 0.1f);
  }

  const TargetableComponent* own = targetableComponent.Get();
  _isWarningOn = own && own->HasMissile() && !paused;
  _warningAlertAlpha = _isWarningOn && IsInvisible(evaded) ? 1.0f : 0.0f;
  MoveAlpha(_warningToast.Get(), _warningAlertAlpha, 0.1f);
  if (_isWarningOn) {
    if (CanvasGroup* caution = _cautionToast.Get()) caution->SetAlpha(0.0f);
  } else {
    const bool locked = !paused && own && own->HasLock() && IsInvisible(evaded);
    MoveAlpha(_cautionToast.Get(), locked ? 1.0f : 0.0f, 0.2f);
  }

  _blinkTick += Time::deltaTime();
  const float blink = Blinking(_warningColor, _blinkTick).a;
  const Color target = _isWarningOn ? Blinking(_warningColor, _blinkTick) : _defaultColor;
  if (Image* overlay = _overlay.Get()) overlay->SetColor(Color::LerpUnclamped(overlay->color(), target, 0.2f));
  // The blink waits, like the warning itself, while the evaded toast shows.
  MoveAlpha(_warningToast.Get(), _warningAlertAlpha > 0.0f ? blink : 0.0f, 0.2f);
}

void OverlayController::Start() {
  if (!_image) _image = GetComponent<Image>();
  // A reference that is already set is kept. The inner test keeps the first jet's component that
  // is found, which later jets would otherwise overwrite.
  if (!targetableComponent)
    for (PlayerJetComponent* own : ComponentsContainer<PlayerJetComponent>::Iterate())
      if (!targetableComponent) targetableComponent = own->GetComponent<TargetableComponent>();
}

void OverlayController::Update() {
  _blinkTick += Time::deltaTime();
  const TargetableComponent* own = targetableComponent.Get();
  const Color target = own && own->HasMissile() ? Blinking(_warningColor, _blinkTick) : _defaultColor;
  if (Image* image = _image.Get()) image->SetColor(Color::LerpUnclamped(image->color(), target, 0.2f));
}

}  // namespace cv
