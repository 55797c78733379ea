/*
 * Turns key, mouse and gamepad state into synthetic pointer events aimed at the on-screen
 * controls. Once a frame Update runs steering, then the lever, then the buttons; they ask Held
 * about rows of the binding table and send events under separate pointer ids, so a steer drag, a
 * lever drag and a tap can overlap. The two drags last over many frames: a flag and a stored
 * position remember the press until the input goes idle or OnDisable ends it. Buttons go down and
 * up within one frame, when their key is first pressed.
 */
#include "hud/hud_bindings.h"

#include "hud/gameplay_view.h"
#include "platform/math/mathf.h"
#include "platform/scene/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace cv {

// One row per action: Held(HudAction) stops at the first match, and Buttons keeps its pressed
// state by action, so a second row for the same action would not work as an alternative. More keys
// belong in the row's key list. The steer and throttle rows are read by action, and ButtonOf gives
// null for them.
const std::vector<HudBinding>& HudBindings::Table() {
  using K = KeyCode;
  using G = GamepadButton;
  static const std::vector<HudBinding> table{
      {HudAction::SteerUp, {K::W, K::UpArrow}, G::DPadUp},
      {HudAction::SteerDown, {K::S, K::DownArrow}, G::DPadDown},
      {HudAction::SteerLeft, {K::A, K::LeftArrow}, G::DPadLeft},
      {HudAction::SteerRight, {K::D, K::RightArrow}, G::DPadRight},
      {HudAction::ThrottleUp, {K::LeftShift}, std::nullopt},
      {HudAction::ThrottleDown, {K::LeftControl}, std::nullopt},
      {HudAction::LaunchMissile, {K::Space}, G::South},
      {HudAction::SwitchMissile, {K::R}, G::West},
      {HudAction::Flare, {K::Q}, G::North},
      {HudAction::SwitchControls, {K::C}, G::Back},
      {HudAction::CalibrateGyro, {K::G}, G::LeftStick},
      {HudAction::EnhancementsMenu, {K::E}, G::RightShoulder},
      {HudAction::Enhancement1, {K::Alpha1}, std::nullopt},
      {HudAction::Enhancement2, {K::Alpha2}, std::nullopt},
      {HudAction::Enhancement3, {K::Alpha3}, std::nullopt},
      {HudAction::Enhancement4, {K::Alpha4}, std::nullopt},
  };
  return table;
}

// Gives the zero vector when there is no node or no RectTransform. That is also a real screen
// point, so callers check the node before they press there.
Vector2 HudBindings::ScreenCenter(const GameObject* node) {
  auto* rect = node ? node->GetComponent<RectTransform>() : nullptr;
  if (!rect) return Vector2::zero();
  // Brings pending layout up to date before the corners are read; otherwise the point could be
  // where the node was before this frame's changes.
  Canvas::ForceUpdateCanvases();
  const auto corners = rect->GetWorldCorners();
  Canvas* canvas = node->GetComponentInParent<Canvas>();
  return RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr,
                                                  (corners[0] + corners[2]) * 0.5f);
}

// Walks from the middle of the area's bottom edge to the middle of its top edge: with those at y
// 100 and 300, n = 0.25 gives y 150. n is not clamped here, so callers keep it within 0..1.
Vector2 HudBindings::LeverPoint(float n) const {
  GameplayView* v = view.Get();
  LeverSystem* lever = v ? v->leverSystem.Get() : nullptr;
  Slider* slider = lever ? lever->_slider.Get() : nullptr;
  if (!slider) return Vector2::zero();
  // The handle's parent is preferred because the handle travels within it; the slider's own
  // rectangle, the fallback, may be longer than that travel.
  RectTransform* area = slider->handleRect.Get() ? slider->handleRect->parentRect() : nullptr;
  if (!area) area = slider->GetComponent<RectTransform>();
  Canvas::ForceUpdateCanvases();
  // Corners: bottom left, top left, top right, bottom right.
  const auto c = area->GetWorldCorners();
  const Vector3 bottom = (c[0] + c[3]) * 0.5f, top = (c[1] + c[2]) * 0.5f;
  const Vector3 p = bottom + (top - bottom) * n;
  Canvas* canvas = area->gameObject()->GetComponentInParent<Canvas>();
  return RectTransformUtility::WorldToScreenPoint(canvas ? canvas->eventCamera() : nullptr, p);
}

Vector2 HudBindings::StickHome() const {
  GameplayView* v = view.Get();
  AnalogStickSystem* stick = v ? v->analogStickSystem.Get() : nullptr;
  return stick ? ScreenCenter(stick->gameObject()) : Vector2::zero();
}

GameObject* HudBindings::ButtonOf(HudAction action) const {
  GameplayView* v = view.Get();
  if (!v) return nullptr;
  auto node = [](const auto& ref) -> GameObject* { return ref.Get() ? ref->gameObject() : nullptr; };
  switch (action) {
    case HudAction::LaunchMissile: return v->missileButtonView.Get() ? node(v->missileButtonView->missileLaunchButton) : nullptr;
    case HudAction::SwitchMissile: return v->missileButtonView.Get() ? node(v->missileButtonView->missileSwapButton) : nullptr;
    case HudAction::Flare: return v->flareButton.Get() ? node(v->flareButton->button) : nullptr;
    case HudAction::SwitchControls: return node(v->controlsButton);
    case HudAction::CalibrateGyro: return node(v->gyroButton);
    case HudAction::EnhancementsMenu: {
      EnhancementsView* panel = v->enhancementsView.Get();
      return panel && panel->button.Get() ? node(panel->button->button) : nullptr;
    }
    case HudAction::Enhancement1:
    case HudAction::Enhancement2:
    case HudAction::Enhancement3:
    case HudAction::Enhancement4: {
      EnhancementsView* panel = v->enhancementsView.Get();
      EnhancementsPanelView* buttons = panel ? panel->buttonsPanelView.Get() : nullptr;
      // The four enumerators must stay consecutive and in button order: Enhancement3 minus
      // Enhancement1 is 2, which picks buttons[2].
      const auto k = static_cast<std::size_t>(action) - static_cast<std::size_t>(HudAction::Enhancement1);
      // The panel may hold fewer buttons than there are number keys; a key without a button gives
      // null and presses nothing.
      if (!buttons || k >= buttons->buttons.size() || !buttons->buttons[k].Get()) return nullptr;
      return node(buttons->buttons[k]->button);
    }
    default: return nullptr;
  }
}

bool HudBindings::Held(const HudBinding& binding) const {
  for (KeyCode key : binding.keys)
    if (Input::GetKey(key)) return true;
  return binding.button && Input::gamepadConnected() && Input::GetGamepadButton(*binding.button);
}

bool HudBindings::Held(HudAction action) const {
  for (const HudBinding& binding : Table())
    if (binding.action == action) return Held(binding);
  return false;
}

// These checks cover the three steps below, which use the event system and the view without
// testing them again.
void HudBindings::Update() {
  EventSystem* events = EventSystem::current();
  if (!events || !view.Get()) return;
  Steer();
  Throttle();
  Buttons();
}

// Digital keys win over the left stick, and the stick over the mouse. All three feed the same
// drag, so changing from one to another moves the knob without lifting the pointer.
void HudBindings::Steer() {
  EventSystem* events = EventSystem::current();
  GameplayView* v = view.Get();
  AnalogStickSystem* stick = v->analogStickSystem.Get();
  const float radius = stick ? stick->Radius() : 0.0f;
  Vector2 deflection;
  bool active = false;
  // Opposite directions cancel: A with D gives 0, and with no vertical key held either, the stick
  // or the mouse gets its turn.
  const float dx = (Held(HudAction::SteerRight) ? 1.0f : 0.0f) - (Held(HudAction::SteerLeft) ? 1.0f : 0.0f);
  const float dy = (Held(HudAction::SteerUp) ? 1.0f : 0.0f) - (Held(HudAction::SteerDown) ? 1.0f : 0.0f);
  const bool mouse = Input::GetMouseButton(1);
  // The anchor is taken when the button goes down even if keys are steering, so the mouse offset
  // is right once the keys are let go.
  if (mouse && !mouseSteering_) mouseFrom_ = Input::mousePosition();
  mouseSteering_ = mouse;
  if (dx != 0.0f || dy != 0.0f) {
    // Past the ring: the knob stops on its edge, as under a finger pushed all the way.
    deflection = Vector2(dx, dy) * 2.0f * radius;
    active = true;
  } else if (const Vector2 axes(Input::gamepadConnected() ? Input::GetGamepadAxis(GamepadAxis::LeftX) : 0.0f,
                                Input::gamepadConnected() ? Input::GetGamepadAxis(GamepadAxis::LeftY) : 0.0f);
             axes.magnitude() > kStickRest) {
    // The rest zone is not subtracted: with a radius of 100, a push of 0.5 moves the knob 50 units
    // and one of 0.06 moves it 6.
    deflection = axes * radius;
    active = true;
  } else if (mouse) {
    deflection = Input::mousePosition() - mouseFrom_;
    active = true;
  }
  // Hiding the stick in the middle of a drag counts as idle input, so the branch below lifts the
  // pointer.
  if (!stick || !stick->gameObject()->activeInHierarchy()) active = false;
  // The home point is read once per drag, so every later move is measured from the place that was
  // pressed.
  if (active && !steering_) {
    steerAt_ = StickHome();
    events->PointerDown(steerAt_, kSteerPointer);
    steering_ = true;
  }
  if (active) {
    events->PointerMove(steerAt_ + deflection, kSteerPointer);
  } else if (steering_) {
    events->PointerUp(steerAt_, kSteerPointer);
    steering_ = false;
  }
}

void HudBindings::Throttle() {
  EventSystem* events = EventSystem::current();
  GameplayView* v = view.Get();
  LeverSystem* lever = v->leverSystem.Get();
  Slider* slider = lever ? lever->_slider.Get() : nullptr;
  // Keys and triggers add up: Left Shift with a full right trigger gives a rate of 2. Left Shift
  // with Left Control gives 0, which lets the lever go.
  float rate = (Held(HudAction::ThrottleUp) ? 1.0f : 0.0f) - (Held(HudAction::ThrottleDown) ? 1.0f : 0.0f);
  if (Input::gamepadConnected())
    rate += Input::GetGamepadAxis(GamepadAxis::RightTrigger) - Input::GetGamepadAxis(GamepadAxis::LeftTrigger);
  const bool active = rate != 0.0f && slider && slider->gameObject()->activeInHierarchy();
  // Starts from where the lever stands, so the press itself does not make it jump. From then on
  // leverAt_ is advanced here and not read back from the slider.
  if (active && !levering_) {
    leverAt_ = slider->normalizedValue();
    events->PointerDown(LeverPoint(leverAt_), kLeverPointer);
    levering_ = true;
  }
  if (active) {
    // At a full key and a frame of 0.0625 s the step is 0.03125, so 0.5 becomes 0.53125. At either
    // end the value stays clamped while the pointer remains down.
    leverAt_ = Mathf::Clamp01(leverAt_ + rate * kLeverRate * Time::deltaTime());
    events->PointerMove(LeverPoint(leverAt_), kLeverPointer);
  } else if (levering_) {
    events->PointerUp(LeverPoint(leverAt_), kLeverPointer);
    levering_ = false;
  }
}

void HudBindings::Buttons() {
  EventSystem* events = EventSystem::current();
  for (const HudBinding& binding : Table()) {
    const auto index = static_cast<std::size_t>(binding.action);
    const bool held = Held(binding);
    const bool pressed = held && !wasHeld_[index];
    // Stored before the checks that skip, so a key pressed while its button is hidden does not
    // fire when the button appears later with the key still down.
    wasHeld_[index] = held;
    if (!pressed) continue;
    GameObject* node = ButtonOf(binding.action);
    if (!node || !node->activeInHierarchy()) continue;
    const Vector2 at = ScreenCenter(node);
    events->PointerDown(at, kButtonPointer);
    events->PointerUp(at, kButtonPointer);
  }
}

void HudBindings::OnDisable() {
  // A hidden HUD lets go of what the bindings held, as a lifted finger would.
  if (EventSystem* events = EventSystem::current()) {
    if (steering_) events->PointerUp(steerAt_, kSteerPointer);
    if (levering_) events->PointerUp(LeverPoint(leverAt_), kLeverPointer);
  }
  // Cleared even without an event system, so the next active frame starts a new press. wasHeld_ is
  // kept: a button key still down when the HUD returns is not a new press.
  steering_ = levering_ = false;
}

}  // namespace cv
