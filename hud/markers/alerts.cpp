/*
 * Shows combat state on the HUD through colours, sprites, sounds and fades. The missile warning
 * reads its target afresh every frame, while the hit and damage effects wait for events and the
 * jet icon for a call that starts its countdown. Where an effect lasts, the event or call sets its
 * starting state and Update or a tween carries it on. Widget references may be empty, so they are
 * tested before use.
 */
#include "hud/markers/alerts.h"

#include <cmath>
#include <string>

#include "shell/audio/audio_manager.h"
#include "combat/health/health_component.h"
#include "combat/jets/jet_components.h"
#include "combat/data/jet_tuning_data.h"
#include "combat/jets/targeting.h"
#include "combat/weapons/guns.h"
#include "combat/weapons/missile_component.h"
#include "hud/subscription_owner.h"
#include "platform/math/mathf.h"
#include "platform/scene/time.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

// --- MissileWarningView -----------------------------------------------------

void MissileWarningView::Setup(TargetableComponent* playerTargetable) { targetableComponent = playerTargetable; }

void MissileWarningView::SetLook(const Color& colour, const SpritePtr& background) {
  if (Image* icon = missileIcon.Get()) icon->SetColor(colour);
  if (Text* text = missileDistanceText.Get()) text->SetColor(colour);
  if (Image* back = bg.Get()) back->SetSprite(background);
}

// The flag pairs each stop with an earlier start, so Update can call this every frame and the stop
// sound is posted once.
void MissileWarningView::StopClose() {
  if (!closeSoundPlaying) return;
  AudioManager::PlaySound(AudioManager::StopSfxMissileClose, gameObject());
  closeSoundPlaying = false;
}

void MissileWarningView::StopFar() {
  if (!farSoundPlaying) return;
  AudioManager::PlaySound(AudioManager::StopSfxMissileFar, gameObject());
  farSoundPlaying = false;
}

// Uses two distances: the label shows the one to the missile's present position, while the close
// and far ranges are judged by its predicted position. The label and the colour can therefore seem
// to disagree by a few metres.
void MissileWarningView::Update() {
  const TargetableComponent* player = targetableComponent.Get();
  const MissileComponent* missile = player && player->HasMissile() ? player->ClosestMissile() : nullptr;
  if (!missile) {
    // Forgetting the last figure makes the next missile count as a change, which is what turns the
    // background on again.
    lastDistance = 0;
    if (Image* back = bg.Get()) back->gameObject()->SetActive(false);
    StopClose();
    StopFar();
    return;
  }
  const Vector3 jet = player->Position();
  const auto shown = static_cast<std::int32_t>(std::lround(Vector3::Distance(missile->transform()->position(), jet)));
  const float d = Vector3::Distance(missile->PredictedPosition(), jet);
  // The text is rebuilt only when the rounded figure changes: 99.6 and 100.3 both show "100m".
  if (shown != lastDistance) {
    if (Image* back = bg.Get()) back->gameObject()->SetActive(true);
    if (Text* text = missileDistanceText.Get()) text->SetText(std::to_string(shown) + "m");
    lastDistance = shown;
  }
  // The far look is the default for any missile; the close range below replaces it within the same
  // frame.
  SetLook(colorFar, bgFar);
  static const FlareConfig authoredFlare;
  // Without flare data the reach comes from a default FlareConfig, so the close range still has a
  // limit.
  const float flareReach = flareData ? flareData->MaxDistance() : authoredFlare.MaxDistance;
  if (d <= flareReach) {
    SetLook(colorClose, bgClose);
    StopFar();
    if (!closeSoundPlaying) {
      AudioManager::PlaySound(AudioManager::SfxMissileClose, gameObject());
      closeSoundPlaying = true;
    }
  } else if (d <= missileAlertMaxDistance) {
    StopClose();
    if (!farSoundPlaying) {
      AudioManager::PlaySound(AudioManager::SfxMissileFar, gameObject());
      farSoundPlaying = true;
    }
  }
}

// --- HitEffect --------------------------------------------------------------

void HitEffect::Start() {
  // A gun that is already assigned is kept. Otherwise the search goes through the player's jets
  // until one of them has a gun.
  if (!machineGunSystem)
    for (PlayerJetComponent* own : ComponentsContainer<PlayerJetComponent>::Iterate())
      if (!machineGunSystem) machineGunSystem = own->GetComponent<MachineGunSystem>();
  if (MachineGunSystem* gun = machineGunSystem.Get())
    hit_ = std::make_shared<EventSubscription<>>(gun->OnBulletHit, [this] {
      if (CanvasGroup* g = hitEffectContainer.Get()) g->SetAlpha(1.0f);
    });
}

// Each frame keeps 90 % of the alpha: 1, 0.9, 0.81 and about 0.35 after ten frames. A new hit sets
// it back to 1.
void HitEffect::Update() {
  // A per-frame fade, as authored: not scaled by the frame time.
  if (CanvasGroup* g = hitEffectContainer.Get()) g->SetAlpha(Mathf::Lerp(g->alpha(), 0.0f, 0.1f));
}

// --- DamageOverlay ----------------------------------------------------------

void DamageOverlay::OnDestroy() { EndSubscription(damaged_, static_cast<bool>(health_)); }

void DamageOverlay::Setup(HealthComponent* healthComponent) {
  // The old subscription ends before health_ is replaced, because the call needs to know whether
  // the old component still exists. Without it a second Setup would keep flashing for the former
  // jet. Null only detaches.
  EndSubscription(damaged_, static_cast<bool>(health_));
  health_ = healthComponent;
  if (!healthComponent) return;
  damaged_ = std::make_shared<EventSubscription<const DamageSource&, float>>(
      healthComponent->OnDamaged, [this](const DamageSource&, float) {
    Image* flash = image.Get();
    if (!flash) return;
    Sequence s = DOTween::MakeSequence();
    // Rises to an alpha of 0.2 and falls back to 0, each in 0.2 s, so one flash lasts 0.4 s.
    s.Append(DOFade(flash, 0.2f, 0.2f));
    s.Append(DOFade(flash, 0.0f, 0.2f));
  });
}

// --- PlayerJetIcon ----------------------------------------------------------

void PlayerJetIcon::SetJetIconEnabled(bool isEnabled) {
  if (CanvasGroup* g = jetCanvasGroup.Get()) g->SetAlpha(isEnabled ? 1.0f : 0.2f);
  if (Text* label = timerLabel.Get()) label->gameObject()->SetActive(!isEnabled);
}

// A call during a countdown starts it over with the new time.
void PlayerJetIcon::SetCountdown(float seconds) {
  SetJetIconEnabled(false);
  onTimer = true;
  timer = seconds;
}

void PlayerJetIcon::Update() {
  if (!onTimer) return;
  timer -= Time::deltaTime();
  // Adding 0.99 before rounding down shows nearly whole seconds as begun: 2.5 gives 3, and exactly
  // 3.0 also gives 3 and not 4.
  if (Text* label = timerLabel.Get())
    // The seconds' unit smaller than the figure.
    label->SetText(std::to_string(static_cast<int>(std::floor(timer + 0.99f))) + "<size=12>s</size>");
  // Going below zero ends the countdown, and enabling the icon also hides the label that was just
  // written.
  if (timer < 0.0f) {
    onTimer = false;
    SetJetIconEnabled(true);
  }
}

}  // namespace cv
