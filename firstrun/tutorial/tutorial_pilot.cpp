/*
 * Each frame the pilot looks at what the tutorial screen shows and takes the first action that
 * applies: the end screen, then an open popup, the skip button, a spotlit control, and last the
 * needs of the current step. Buttons get a short tap through Press, which spaces taps out with one
 * shared timer. Steering is a finger that Steer puts down once and then drags from frame to frame,
 * so every branch that taps a button calls ReleaseStick first.
 */
#include "firstrun/tutorial/tutorial_pilot.h"

#include <algorithm>
#include <cmath>

#include "combat/health/drone_systems.h"
#include "firstrun/onboarding/onboarding_info_view.h"
#include "firstrun/tutorial/tutorial_controller.h"
#include "firstrun/tutorial/tutorial_steps.h"
#include "firstrun/tutorial/tutorial_view_controller.h"
#include "hud/analog_stick_system.h"
#include "hud/flare_button.h"
#include "hud/gameplay_view.h"
#include "hud/missile_button_view.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"
#include "platform/text/format.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace cv {

namespace {

// The drag on the stick lasts many frames, so its down, move and up events all carry this id,
// while the taps in PressOnScreen pass none.
constexpr int kStickPointer = 7;

bool Visible(const GameObject* node) { return node && node->activeInHierarchy(); }

// Corners 0 and 2 lie diagonally opposite, so their mean is the middle of the rect: (100, 50) and
// (300, 150) give (200, 100) before projection. Canvases are updated first so that the corners
// reflect the current layout. A node without a RectTransform yields the zero vector.
Vector2 ScreenCentre(GameObject* node) {
  auto* rect = node ? node->GetComponent<RectTransform>() : nullptr;
  if (!rect) return {};
  Canvas::ForceUpdateCanvases();
  const auto corners = rect->GetWorldCorners();
  Canvas* canvas = node->GetComponentInParent<Canvas>();
  return RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr,
                                                  (corners[0] + corners[2]) * 0.5f);
}

OnboardingInfoViewController* OpenPopup(TutorialViewController& screen) {
  TutorialObjectiveViewController* objective = screen.Objective();
  if (!objective) return nullptr;
  for (const auto& child : objective->attachedViewControllers())
    if (auto* popup = dynamic_cast<OnboardingInfoViewController*>(child.get()); popup && popup->Presented())
      return popup;
  return nullptr;
}

// The drone a step is about, or the nearest one still flying.
DroneHealthSystem* DroneOf(TutorialStep* step, const Vector3& from) {
  if (auto* s = dynamic_cast<TutorialAirplaneTargetApproximation*>(step)) return s->droneTarget.Get();
  if (auto* s = dynamic_cast<TutorialTargeting*>(step)) return s->droneTarget.Get();
  if (auto* s = dynamic_cast<TutorialMissileLaunch*>(step)) return s->droneTarget.Get();
  if (auto* s = dynamic_cast<TutorialMachineGunTargets*>(step)) {
    DroneHealthSystem* nearest = nullptr;
    float best = 0.0f;
    for (const auto& drone : s->targets) {
      if (!drone || drone->IsDisabled()) continue;
      const float distance = Vector3::Distance(from, drone->transform()->position());
      // The first live drone is taken whatever its distance, because `best` means nothing until
      // `nearest` is set.
      if (!nearest || distance < best) nearest = drone.Get(), best = distance;
    }
    return nearest;
  }
  return nullptr;
}

}  // namespace

bool TutorialPilot::PressOnScreen(GameObject* node) {
  EventSystem* events = EventSystem::current();
  if (!events || !node || !node->GetComponent<RectTransform>()) return false;
  const Vector2 at = ScreenCentre(node);
  // The hit test runs before the press, since the press itself may change what is on screen. It
  // climbs from the front hit through its parents, so a label inside the button counts as the
  // button. The events are sent even when the answer is false.
  bool reaches = false;
  const auto hits = events->RaycastAll(at);
  if (!hits.empty())
    for (Transform* t = hits.front().gameObject->transform(); t && !reaches; t = t->parent())
      reaches = t->gameObject() == node;
  events->PointerDown(at);
  events->PointerUp(at);
  return reaches;
}

bool TutorialPilot::Press(GameObject* node) {
  if (!Visible(node) || sincePress_ < PressInterval) return false;
  // The timer restarts before the outcome is known, so a press that something else catches also
  // costs the full interval. Without this limit a visible button would be tapped every frame.
  sincePress_ = 0.0f;
  return PressOnScreen(node);
}

void TutorialPilot::Update() {
  sincePress_ += Time::deltaTime();
  TutorialViewController* shown = screen ? screen() : nullptr;
  TutorialController* controller = shown ? shown->Controller() : nullptr;
  GameplayView* hud = shown ? shown->TView() : nullptr;
  if (!shown || !controller || !hud) {
    ReleaseStick();
    return;
  }
  // `watched_` is only compared as an address and never dereferenced. It keeps the handlers from
  // being added again each frame, and a new controller gets its own.
  if (watched_ != controller) {
    watched_ = controller;
    // The controller may outlive the pilot, so the handlers hold a Ref and test it before use.
    Ref<TutorialPilot> self(this);
    controller->OnStepBegan.Add([self](int index, const std::string& name) {
      if (self && self->print) self->print(Format("TUTORIAL step {0} {1}", index, name));
    });
    controller->OnMatchEnded.Add([self] {
      if (self && self->onEnded) self->onEnded();
    });
  }

  if (TutorialEndViewController* end = shown->EndView()) {
    TutorialEndView* view = end->TView();
    if (view && Visible(view->endViewContainer.Get())) {
      ReleaseStick();
      if (view->continueButton) Press(view->continueButton->gameObject());
      return;
    }
  }
  if (OnboardingInfoViewController* popup = OpenPopup(*shown)) {
    ReleaseStick();
    OnboardingInfoView* view = popup->TView();
    // A next button with its own canvas group is left alone until fully opaque. Update returns
    // either way, so nothing is steered behind a popup.
    if (view && view->nextButton && (!view->nextButtonCanvas || view->nextButtonCanvas->alpha() >= 1.0f))
      Press(view->nextButton->gameObject());
    return;
  }
  if (pressesSkip)
    if (TutorialSkipButtonViewController* skip = shown->SkipButton())
      if (TutorialSkipButtonView* view = skip->TView(); view && view->skipButton && Visible(view->gameObject())) {
        ReleaseStick();
        Press(view->skipButton->gameObject());
        return;
      }
  if (controller->CurrentState() != TutorialStates::Step) {
    ReleaseStick();
    return;
  }

  // What the overlay lifts is what the step waits for.
  TutorialOverlayViewController* overlay = shown->Overlay();
  Transform* spotlit = overlay ? overlay->target.Get() : nullptr;
  if (spotlit) {
    if (hud->missileButtonView && spotlit == hud->missileButtonView->transform()) {
      ReleaseStick();
      if (Button* launch = hud->missileButtonView->missileLaunchButton.Get()) Press(launch->gameObject());
      return;
    }
    if (hud->missileSwitchButton && spotlit == hud->missileSwitchButton->transform()) {
      ReleaseStick();
      Press(hud->missileSwitchButton->gameObject());
      return;
    }
    if (hud->flareButton && spotlit == hud->flareButton->transform()) {
      ReleaseStick();
      if (Button* flare = hud->flareButton->button.Get()) Press(flare->gameObject());
      return;
    }
    if (hud->analogStickSystem && spotlit == hud->analogStickSystem->transform()) {
      Steer(*shown, 0.0f, 1.0f);  // "move up"
      return;
    }
  }

  TutorialStep* step = controller->CurrentStep();
  SystemsController* jet = controller->PlayerJet();
  if (!step || !jet) return;
  // The flare step derives from this type and matches too, so the pilot also turns hard there
  // until the flare button is spotlit.
  if (dynamic_cast<TutorialAvoidingMissile*>(step)) {
    // Climb and turn hard: the missile loses its lock once off its nose.
    Steer(*shown, 1.0f, 1.0f);
    return;
  }
  // The approach, targeting and launch steps can hand back a drone that is already disabled; the
  // check lets those fall through to ReleaseStick.
  if (DroneHealthSystem* drone = DroneOf(step, jet->transform()->position()); drone && !drone->IsDisabled()) {
    SteerTowards(*shown, drone->transform()->position());
    return;
  }
  // Every gun target down: turn away rather than fly past them while the step ends.
  if (dynamic_cast<TutorialMachineGunTargets*>(step)) {
    Steer(*shown, 1.0f, 0.0f);
    return;
  }
  ReleaseStick();
}

void TutorialPilot::SteerTowards(TutorialViewController& shown, const Vector3& target) {
  SystemsController* jet = shown.Controller()->PlayerJet();
  const Vector3 local = Quaternion::Inverse(jet->transform()->rotation()) * (target - jet->transform()->position());
  const float length = local.magnitude();
  if (length <= 0.0f) {
    ReleaseStick();
    return;
  }
  // The offset is in the jet's own frame and scaled to unit length, so only the angle counts, not
  // the distance. A target at (100, 0, 995) gives about 0.1 * 3 = 0.3 of deflection, and anything
  // beyond a third of a unit off the nose is clamped to full.
  float x = local.x / length * SteeringGain;
  float y = local.y / length * SteeringGain;
  // Behind: a hard turn.
  if (local.z < 0.0f) x = x >= 0.0f ? 1.0f : -1.0f;
  Steer(shown, std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f));
}

void TutorialPilot::Steer(TutorialViewController& shown, float x, float y) {
  EventSystem* events = EventSystem::current();
  GameplayView* hud = shown.TView();
  AnalogStickSystem* stick = hud ? hud->analogStickSystem.Get() : nullptr;
  if (!events || !stick || !Visible(stick->gameObject())) {
    ReleaseStick();
    return;
  }
  // The finger goes down once, at the stick's centre; later calls only move it until ReleaseStick
  // clears `holding_`.
  if (!holding_) {
    events->PointerDown(ScreenCentre(stick->gameObject()), kStickPointer);
    stick_ = stick->gameObject();
    holding_ = true;
  }
  const Vector2 zero = stick->Zero();
  // With a radius of 100, x = 0.3 puts the finger 30 from zero, and x = 1 puts it 125 away. Once
  // either axis is full, both are stretched.
  const float radius = stick->Radius();
  // A quarter beyond the ring: full deflection reads as 1.
  events->PointerMove(zero + Vector2(x, y) * (radius * (std::fabs(x) >= 1.0f || std::fabs(y) >= 1.0f ? 1.25f : 1.0f)),
                      kStickPointer);
}

// Does nothing unless the stick is held, so any branch and OnDisable may call it freely. The flag
// is cleared even when there is no event system left to tell, and a stick that is gone gets its
// release at the zero point.
void TutorialPilot::ReleaseStick() {
  if (!holding_) return;
  holding_ = false;
  if (EventSystem* events = EventSystem::current()) {
    const Vector2 at = stick_ ? ScreenCentre(stick_.Get()) : Vector2{};
    events->PointerUp(at, kStickPointer);
  }
  stick_ = nullptr;
}

}  // namespace cv
