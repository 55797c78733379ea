/*
 * Runs the tutorial steps: a step shows the controls it teaches, prepares drones, jet systems or a
 * missile, and is then judged by its flags or by live positions and lock time. Button and missile
 * events reach it through handlers added in OnStart and dropped in CleanUp, and results that need
 * time to settle go through DelayForThisAttempt. Several steps pause the game systems until the
 * player does what is asked. HUD visibility and jet switches carry over from one step to the next,
 * so a change in one step can affect those after it.
 */
#include "firstrun/tutorial/tutorial_steps.h"

#include <algorithm>
#include <cmath>

#include "combat/health/drone_systems.h"
#include "combat/jets/jet_components.h"
#include "combat/jets/targeting.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/guns.h"
#include "combat/weapons/jet_missile_system.h"
#include "combat/weapons/missile_component.h"
#include "combat/weapons/missile_movement_system.h"
#include "combat/weapons/missile_reload_component.h"
#include "hud/analog_stick_system.h"
#include "hud/player_hud.h"
#include "match/net/clock.h"
#include "match/net/input_component.h"
#include "platform/scene/templates.h"
#include "platform/scene/transform.h"
#include "shell/log/logger.h"
#include "shell/settings/settings.h"

namespace cv {

namespace {

void ShowHud(PlayerHudSubView* subView, bool visible) {
  if (subView) subView->SetVisibility(visible);
}

template <typename T>
void EnableOnJet(Component* jet, bool enabled) {
  // A null jet or a missing component is skipped, so callers need no checks of their own.
  if (T* component = jet ? jet->GetComponent<T>() : nullptr) component->SetEnabled(enabled);
}

void Respawn(DroneHealthSystem* drone) {
  if (drone) drone->RespawnDrone();
}

void Disable(DroneHealthSystem* drone) {
  if (drone) drone->DisableDrone();
}

Transform* TransformOf(PlayerHudSubView* subView) { return subView ? subView->transform() : nullptr; }

// A missing component counts as z 0, so the comparisons built on this still give an answer when a
// reference is unset.
float ZOf(const Component* component) { return component ? component->transform()->position().z : 0.0f; }

}  // namespace

// --- wait ---------------------------------------------------------------

void TutorialStepIdle::OnPopup() { tutorialController->TeleportPlayer(jetInitialPosition.Get()); }

void TutorialStepIdle::OnStart() {
  // This has to come before the hiding below, since it switches on the HUD with its subviews;
  // later steps then show the parts they need.
  playerHud->SetHudAndSubviewsActive(true);
  ShowHud(playerHud->TargetScreen(), true);
  for (PlayerHudSubView* hidden :
       {playerHud->ObjectiveView(), playerHud->DamageOverlay(), playerHud->AnalogStickSystem(), playerHud->FlareButton(),
        playerHud->FadingText(), playerHud->LeverSystem(), playerHud->GyroSystem(), playerHud->RadarSystem(),
        playerHud->MissileButtonView(), playerHud->HpView(), playerHud->OptionsButton(), playerHud->QuitButton(),
        playerHud->LivesLabel(), playerHud->EnhancementsMenuButton(), playerHud->MissileSwitchButton()})
    ShowHud(hidden, false);
  timePassed = 0.0f;
  PlayerJetComponent* jet = playerJet.Get();
  EnableOnJet<TargetComponent>(jet, false);
  EnableOnJet<MachineGunSystem>(jet, false);
  EnableOnJet<AutoShootSystem>(jet, false);
}

// --- steer --------------------------------------------------------------

void TutorialAirplaneControl::OnStart() {
  ShowHud(playerHud->AnalogStickSystem(), true);
  ShowHud(playerHud->ToastManager(), true);
  Respawn(movementTutorialDrone.Get());
  PlayerHudSubView* stickView = playerHud->AnalogStickSystem();
  Transform* indicator = TransformOf(stickView);
  // The highlight goes to the stick itself when the view has one, otherwise to the whole view. A
  // null view passes through the cast as null.
  if (auto* stick = dynamic_cast<AnalogStickSystem*>(stickView); stick && stick->stick)
    indicator = stick->stick->transform();
  tutorialController->FadeInOverlay(TransformOf(stickView), indicator);
  tutorialController->SetOnboardingBubble(true, "onboarding_bubble_moveup_title", "onboarding_bubble_moveup_message",
                                          indicator);
  // The systems stay paused until Update sees the first real vertical movement.
  tutorialController->SetSystemsPause(true);
  hasMoved = false;
  idleTime = 0.0f;
}

void TutorialAirplaneControl::Update(float deltaTime) {
  InputComponent* input = inputComponent.Get();
  if (!hasMoved && input) {
    const float vertical = input->buffer.steerDirection.y;
    // Noise such as 0.005 is ignored. A first movement of -0.4 passes the threshold and sets
    // InvertYAxis to true, one of 0.4 sets it to false. The choice is saved and also put in the
    // live input buffer, and hasMoved keeps later movements from changing it.
    if (std::fabs(vertical) > MovementThreshold) {
      tutorialController->SetSystemsPause(false);
      tutorialController->FadeOutOverlay();
      hasMoved = true;
      Settings::InvertYAxis = vertical < 0.0f;
      Settings::Save();
      input->buffer.invertAxisY = Settings::InvertYAxis;
    }
  }
  // Time counts from the frame of the first movement, so a player who doesn't touch the stick
  // stays in this step. With the default limit of 3 the player then steers freely for about three
  // seconds.
  if (hasMoved) idleTime += deltaTime;
}

void TutorialAirplaneControl::CleanUp() {
  tutorialController->FadeOutOverlay();
  ShowHud(playerHud->AnalogStickSystem(), false);
  Disable(movementTutorialDrone.Get());
}

// --- fly to a drone -----------------------------------------------------

void TutorialAirplaneTargetApproximation::OnPopup() {
  tutorialController->TeleportPlayer(playerJetInitialPosition.Get());
}

void TutorialAirplaneTargetApproximation::OnStart() {
  ShowHud(playerHud->AnalogStickSystem(), true);
  ShowHud(playerHud->LeverSystem(), true);
  ShowHud(playerHud->RadarSystem(), true);
  Respawn(droneTarget.Get());
  // Needed on a replay too, when the lock-on step may already have switched automatic shooting on.
  EnableOnJet<AutoShootSystem>(playerJet.Get(), false);
}

bool TutorialAirplaneTargetApproximation::IsFinished() {
  // With either reference unset the step can't finish.
  if (!playerJet || !droneTarget) return false;
  // The distance is taken in all three axes, so height and sideways offset count. With a
  // reachDistance of 300, exactly 300 is enough.
  return Vector3::Distance(playerJet->transform()->position(), droneTarget->transform()->position()) <= reachDistance;
}

// Progress is measured along +z alone: with the drone at z 1000, a jet at 999 passes and one at
// 1000 fails, however far to the side it is.
bool TutorialAirplaneTargetApproximation::SanityCheck() { return ZOf(playerJet.Get()) < ZOf(droneTarget.Get()); }

// --- lock on ------------------------------------------------------------

void TutorialTargeting::OnStart() {
  if (AutoShootSystem* autoShoot = playerAutoShootSystem.Get()) autoShoot->SetEnabled(true);
  if (TargetComponent* target = playerTargetComponent.Get()) {
    target->disableMachineGun = true;
    // Lock time left from an earlier attempt could otherwise finish the step at once.
    target->timeLocking = 0.0f;
  }
}

bool TutorialTargeting::IsFinished() {
  const TargetComponent* target = playerTargetComponent.Get();
  // Missing data keeps the step open instead of letting it pass.
  if (!target || !jetWeaponData) return false;
  return jetWeaponData->Missile().TimeToLock <= target->timeLocking;
}

bool TutorialTargeting::SanityCheck() { return ZOf(playerTargetComponent.Get()) < ZOf(droneTarget.Get()); }

// --- fire a missile -----------------------------------------------------

void TutorialMissileLaunch::ShowButtons(bool visible) {
  ShowHud(playerHud->MissileSwitchButton(), visible);
  ShowHud(playerHud->MissileButtonView(), visible);
}

// This and UnsubscribeShots are overridden as a pair: shotToken_ belongs to the event it came
// from, so it must be removed from that same event.
void TutorialMissileLaunch::SubscribeShots() {
  shotToken_ = playerHud->AddOnMissileButtonPressed([this] { HandleShot(); });
}

void TutorialMissileLaunch::UnsubscribeShots() { playerHud->RemoveOnMissileButtonPressed(shotToken_); }

void TutorialMissileLaunch::OnStart() {
  ShowButtons(true);
  tutorialController->SetSystemsPause(true);
  Transform* button = TransformOf(playerHud->MissileButtonView());
  tutorialController->FadeInOverlay(button, button);
  // An attempt can end in a death without CleanUp, so the handlers may still be in place here; a
  // second set would count each shot twice.
  if (!subscribed_) {
    SubscribeShots();
    if (JetMissileSystem* missiles = _jetMissileSystem.Get()) {
      hitToken_ = missiles->OnHit.Add([this] { HandleHit(); });
      missedToken_ = missiles->OnMissed.Add([this] { HandleMissed(); });
    }
    subscribed_ = true;
  }
  missedShot = finished = missileHit = false;
  missilesShot = 0;
}

// Shots count up and results count down, so missilesShot is the number of missiles still in
// flight. The shot also ends the pause set in OnStart, without which the missile could not play
// out.
void TutorialMissileLaunch::HandleShot() {
  ++missilesShot;
  tutorialController->SetSystemsPause(false);
  tutorialController->FadeOutOverlay();
}

// missileHit is set at once, so a miss still waiting out its delay sees the hit and doesn't fail
// the step; finished follows only after ResultDelay.
void TutorialMissileLaunch::HandleHit() {
  missileHit = true;
  --missilesShot;
  Disable(droneTarget.Get());
  DelayForThisAttempt([this] { finished = true; }, ResultDelay);
}

void TutorialMissileLaunch::HandleMissed() {
  --missilesShot;
  // The state is judged when the delay ends, not at the miss. With two missiles out, the first
  // miss leaves missilesShot at 1 and its check does nothing; the second brings it to 0 and its
  // check fails the step. Firing again within the delay raises the count and so spares the player.
  DelayForThisAttempt(
      [this] {
        if (!missileHit && missilesShot == 0 && !finished) missedShot = true;
      },
      ResultDelay);
}

void TutorialMissileLaunch::CleanUp() {
  if (subscribed_) {
    UnsubscribeShots();
    if (JetMissileSystem* missiles = _jetMissileSystem.Get()) {
      missiles->OnHit.Remove(hitToken_);
      missiles->OnMissed.Remove(missedToken_);
    }
    subscribed_ = false;
  }
  ShowButtons(false);
  // Also covers leaving the step before any shot, when the pause from OnStart is still on.
  tutorialController->SetSystemsPause(false);
  tutorialController->FadeOutOverlay();
  Disable(droneTarget.Get());
}

void TutoriaBufflMissileLaunch::ShowButtons(bool visible) { ShowHud(playerHud->MissileButtonView(), visible); }

// Listens to the missile system instead of the button, so a press that launches nothing neither
// changes the count nor ends the pause.
void TutoriaBufflMissileLaunch::SubscribeShots() {
  if (JetMissileSystem* missiles = _jetMissileSystem.Get())
    shotToken_ = missiles->OnShot.Add([this](MissileComponent*, std::int32_t) { HandleShot(); });
}

void TutoriaBufflMissileLaunch::UnsubscribeShots() {
  if (JetMissileSystem* missiles = _jetMissileSystem.Get()) missiles->OnShot.Remove(shotToken_);
}

// --- switch missile -----------------------------------------------------

void TutorialSwitchMissile::OnStart() {
  ShowHud(playerHud->MissileButtonView(), true);
  ShowHud(playerHud->MissileSwitchButton(), true);
  tutorialController->SetSystemsPause(true);
  Transform* button = TransformOf(playerHud->MissileSwitchButton());
  tutorialController->FadeInOverlay(button, button);
  playerHud->SetMissileSlot(0);
  // A reset past this step replays it: one strong slot, however often.
  if (MissileReloadComponent* reload = missileReloadComponent.Get()) {
    const bool present = std::any_of(reload->slots.begin(), reload->slots.end(),
                                     [](const auto& slot) { return slot.missileId == StrongMissileId; });
    if (!present) reload->slots.emplace_back(StrongMissileId, 1);
  }
  if (!subscribed_) {
    // The switch removes the overlay only; the systems stay paused until CleanUp.
    switchToken_ = playerHud->AddOnMissileSwitch([this] {
      finished = true;
      tutorialController->FadeOutOverlay();
    });
    subscribed_ = true;
  }
  // Cleared last, so a switch event raised during the set-up above can't finish the step.
  finished = false;
}

void TutorialSwitchMissile::CleanUp() {
  ShowHud(playerHud->MissileButtonView(), false);
  ShowHud(playerHud->MissileSwitchButton(), false);
  tutorialController->SetSystemsPause(false);
  tutorialController->FadeOutOverlay();
  if (subscribed_) playerHud->RemoveOnMissileSwitch(switchToken_);
  subscribed_ = false;
}

// --- machine gun --------------------------------------------------------

void TutorialMachineGunTargets::OnPopup() {
  tutorialController->TeleportPlayer(playerJetMachineGunStepPosition.Get());
}

void TutorialMachineGunTargets::OnStart() {
  PlayerJetComponent* jet = playerJet.Get();
  EnableOnJet<AutoShootSystem>(jet, true);
  EnableOnJet<MachineGunSystem>(jet, true);
  EnableOnJet<JetMissileSystem>(jet, false);
  // The lock-on step sets this flag, so enabling MachineGunSystem alone would not undo it.
  if (TargetComponent* target = jet ? jet->GetComponent<TargetComponent>() : nullptr) target->disableMachineGun = false;
  ShowHud(playerHud->MissileButtonView(), false);
  for (const auto& drone : targets) Respawn(drone.Get());
  destroyedTargets = finished = false;
}

void TutorialMachineGunTargets::Update(float) {
  // Update runs every frame; this flag makes sure the delayed finish is asked for only once.
  if (destroyedTargets) return;
  // An unset drone counts as destroyed, and an empty list passes at once, so neither can block the
  // tutorial.
  const bool allDisabled =
      std::all_of(targets.begin(), targets.end(), [](const auto& drone) { return !drone || drone->IsDisabled(); });
  if (!allDisabled) return;
  destroyedTargets = true;
  DelayForThisAttempt([this] { finished = true; }, FinishDelay);
}

bool TutorialMachineGunTargets::SanityCheck() {
  if (targets.empty()) return true;
  // Only the first target is compared, so the order of the list matters: passing the others
  // doesn't fail the step.
  return ZOf(playerJet.Get()) < ZOf(targets.front().Get());
}

void TutorialMachineGunTargets::CleanUp() {
  // Puts the flag back as the lock-on step left it, so the gun doesn't carry on into later steps.
  if (TargetComponent* target = playerJet ? playerJet->GetComponent<TargetComponent>() : nullptr)
    target->disableMachineGun = true;
  for (const auto& drone : targets) Disable(drone.Get());
}

// --- dodge a missile ----------------------------------------------------

void TutorialAvoidingMissile::OnPopup() { tutorialController->TeleportPlayer(playerInitialPosition.Get()); }

void TutorialAvoidingMissile::LaunchMissile() {
  ShowHud(playerHud->HpView(), true);
  missileHit = avoidedMissile = false;
  // One left by an attempt that ended in a death or a skip must not count its
  // late miss for this one.
  DestroyMissile();
  Transform* from = missileInitialPosition.Get();
  Transform* to = playerInitialPosition.Get();
  GameObject* missileObject = Templates::Instantiate(enemyMissileTemplate);
  if (!missileObject || !from || !to) {
    Logger::Error("[TutorialAvoidingMissile] No enemy missile template {0} or no start", enemyMissileTemplate);
    return;
  }
  // Aims from the missile's start at the player's start, not at where the jet is now: from (0, 0,
  // 500) to (0, 0, 0) gives (0, 0, -1). The jet itself is followed through SetTarget.
  const Vector3 direction = (to->position() - from->position()).normalized();
  missileObject->transform()->SetPositionAndRotation(from->position(), Quaternion::LookRotation(direction));
  if (TeamComponent* team = missileObject->GetComponent<TeamComponent>()) team->team = Team::Attacker;
  MissileComponent* missile = missileObject->GetComponent<MissileComponent>();
  if (missile) {
    missile->Shooter = nullptr;
    missile->SetTarget(playerTargeteableComponent.Get());
    missile->speed = MissileSpeed;
    missile->damageMultiplier = 1.0f;
    missile->config = tutorialMissile;
    missile->OnHit.Add([this] { missileHit = true; });
    missile->OnMissed.Add([this](bool) {
      // A miss reported after a hit is ignored, and a hit during the delay still fails the step
      // through SanityCheck.
      if (!missileHit) DelayForThisAttempt([this] { avoidedMissile = true; }, AvoidDelay);
    });
  }
  missileComponent = missile;
  if (MissileMovementSystem* movement = missileObject->GetComponent<MissileMovementSystem>()) {
    // The clock is set before enabling, so the movement has it from its first update.
    movement->SetClock(clock);
    movement->SetEnabled(true);
  }
}

void TutorialAvoidingMissile::OnStart() { LaunchMissile(); }

// Does nothing when there is no missile, so launching and cleaning up can both call it freely.
void TutorialAvoidingMissile::DestroyMissile() {
  if (MissileComponent* missile = missileComponent.Get()) {
    // Its handlers point at this step: the missile outlives nothing of ours.
    missile->OnHit.Clear();
    missile->OnMissed.Clear();
    Destroy(missile->gameObject());
  }
  missileComponent = nullptr;
}

void TutorialAvoidingMissile::CleanUp() { DestroyMissile(); }

void TutorialUsingFlare::OnStart() {
  LaunchMissile();
  ShowHud(playerHud->FlareButton(), true);
  // One flare is given at each start, so a replay after it was used can still be completed; the
  // HUD count is set to match.
  if (FlareComponent* flares = playerFlareComponent.Get()) flares->amount = 1;
  playerHud->SetFlareAmount(1);
  missileHit = avoidedMissile = paused = false;
  if (!subscribed_) {
    // Using the flare doesn't finish the step. It lets the game run on, and the step ends when the
    // missile reports its miss and AvoidDelay has passed.
    flareToken_ = playerHud->AddOnFlareUsed([this] {
      tutorialController->FadeOutOverlay();
      tutorialController->SetSystemsPause(false);
    });
    subscribed_ = true;
  }
  Transform* button = TransformOf(playerHud->FlareButton());
  tutorialController->FadeInOverlay(button, button);
}

void TutorialUsingFlare::Update(float) {
  // Pauses once per attempt; without the flag the next frame would pause again right after the
  // flare had released the game.
  if (paused) return;
  tutorialController->SetSystemsPause(true);
  paused = true;
}

void TutorialUsingFlare::CleanUp() {
  // This replaces the base CleanUp, so the missile has to be removed here too.
  DestroyMissile();
  tutorialController->FadeOutOverlay();
  // A replay must not stack handlers, nor a late flare touch the end.
  if (subscribed_) playerHud->RemoveOnFlareUsed(flareToken_);
  subscribed_ = false;
}

}  // namespace cv
