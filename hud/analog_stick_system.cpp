/*
 * Turns a finger's drag into the steering held in the jet's input buffer. The pointer handlers
 * move the ring and the knob and set the active flag; Update then measures the knob's offset from
 * _zero each frame and writes the steering, so the knob's position on screen is the link between
 * them. Setup has to supply the input component, since without one Update writes nothing.
 */
#include "hud/analog_stick_system.h"

#include "combat/ai/jet_ai_system.h"
#include "platform/ui/rect_transform.h"

namespace cv {

void AnalogStickSystem::Setup(InputComponent* input, float scale) {
  // Taking the knob's present place as the centre makes the offset zero before any press.
  _zero = KnobPosition();
  inputComponent = input;
  canvasScale = scale;
}

float AnalogStickSystem::Radius() const {
  auto* ring = frame.Get() ? frame->gameObject()->GetComponentCached<RectTransform>() : nullptr;
  // The rect is in canvas units: a height of 200 at a scale of 1.5 gives a radius of 150 pixels.
  return ring ? ring->rect().height * 0.5f * canvasScale : 0.0f;
}

Vector2 AnalogStickSystem::KnobPosition() const {
  if (!stick.Get()) return _zero;
  const Vector3 p = stick->transform()->position();
  return {p.x, p.y};
}

void AnalogStickSystem::PlaceKnob(const Vector2& screenPoint) {
  if (CustomButton* knob = stick.Get()) {
    const Vector3 p = knob->transform()->position();
    knob->transform()->SetPosition({screenPoint.x, screenPoint.y, p.z});
  }
}

void AnalogStickSystem::OnPointerDown(PointerEventData& e) {
  _zero = e.position;
  if (CustomButton* ring = frame.Get()) {
    const Vector3 p = ring->transform()->position();
    ring->transform()->SetPosition({_zero.x, _zero.y, p.z});
    ring->SetPressed(true);
  }
  PlaceKnob(_zero);
  if (stick.Get()) stick->SetPressed(true);
  if (InputComponent* input = inputComponent.Get()) input->buffer.steerActive = true;
}

void AnalogStickSystem::OnDrag(PointerEventData& e) {
  const Vector2 offset = e.position - _zero;
  const float radius = Radius();
  const float length = offset.magnitude();
  // With a radius of 50, an offset of (60, 80) has length 100 and is halved to (30, 40): the
  // direction is kept.
  PlaceKnob(length > radius && length > 0.0f ? _zero + offset * (radius / length) : e.position);
}

void AnalogStickSystem::OnPointerUp(PointerEventData&) { ResetAnalogStick(); }

void AnalogStickSystem::ResetAnalogStick() {
  PlaceKnob(_zero);
  if (frame.Get()) frame->SetPressed(false);
  if (stick.Get()) stick->SetPressed(false);
  if (InputComponent* input = inputComponent.Get()) {
    input->buffer.steerDirection = {0.0f, 0.0f};
    input->buffer.steerActive = false;
  }
}

bool FlownByComputer(const InputComponent& input) {
  // Asked every frame by the stick and the lever: remembered per jet.
  const auto* pilot = input.gameObject() ? input.gameObject()->GetComponentCached<JetAISystem>() : nullptr;
  return pilot && pilot->isActiveAndEnabled();
}

void AnalogStickSystem::Update() {
  InputComponent* input = inputComponent.Get();
  const float radius = Radius();
  // Without a ring the radius is 0, and the divisions below would give no usable steering.
  if (!input || radius <= 0.0f) return;
  // The stick at rest would hold a computer-flown jet (the autopilot's)
  // straight: its pilot steers.
  if (FlownByComputer(*input)) return;
  const Vector2 offset = KnobPosition() - _zero;
  input->buffer.steerDirection = {Curve(offset.x / radius), Curve(offset.y / radius)};
}

}  // namespace cv
