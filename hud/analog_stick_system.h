#pragma once
// The floating steering stick. A press anywhere on its area moves the ring
// and the knob under the finger; a drag moves the knob at most the ring's
// radius away; every frame the knob's offset, per axis over the radius and
// through the authored curve, is the jet's steering. A release recentres
// the knob on the last press point and zeroes the steering.
#include "hud/custom_button.h"
#include "hud/player_hud_sub_view.h"
#include "match/net/input_component.h"
#include "platform/math/animation_curve.h"
#include "platform/math/vector2.h"
#include "platform/scene/data_asset.h"
#include "platform/ui/event_system.h"

namespace cv {

// The stick's response: any dead zone and shape live in the curve.
class AnalogStickData : public DataAsset {
 public:
  AnimationCurve inputCurve = AnimationCurve::Linear(-1.0f, -1.0f, 1.0f, 1.0f);
};

// Whether the computer pilot flies the jet of this input (the autopilot's
// device): then the HUD's controls leave its stick and throttle alone.
bool FlownByComputer(const InputComponent& input);

class AnalogStickSystem : public PlayerHudSubView,
                          public IPointerDownHandler,
                          public IPointerUpHandler,
                          public IDragHandler,
                          public IInitializePotentialDragHandler {
 public:
  Ref<CustomButton> frame;  // the ring
  Ref<CustomButton> stick;  // the knob
  const AnalogStickData* data = nullptr;
  Ref<InputComponent> inputComponent;
  Vector2 _zero;
  float canvasScale = 1.0f;

  void Setup(InputComponent* input, float scale);
  void ResetAnalogStick();
  // The ring's radius in screen pixels.
  float Radius() const;
  // Where the knob rests: the last press point.
  Vector2 Zero() const { return _zero; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

 protected:
  void Update() override;

 private:
  Vector2 KnobPosition() const;
  void PlaceKnob(const Vector2& screenPoint);
  float Curve(float t) const { return data ? data->inputCurve.Evaluate(t) : t; }
};

}  // namespace cv
