#pragma once
// The throttle lever: a slider whose range above `zero` is thrust and whose
// bottom below it brakes. Released, it springs to the middle of the thrust
// range (with the player's spring setting) or, without it, back out of the
// brake zone to zero thrust.
#include "hud/player_hud_sub_view.h"
#include "match/net/input_component.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class LeverSystem : public PlayerHudSubView, public IPointerDownHandler, public IPointerUpHandler {
 public:
  // The lever's position 0..1 within the slider's range.
  Event<float> OnLeverValueChanged;

  Ref<Text> labelText;
  Ref<Image> outlineImage;
  SpritePtr outlineBrakingSprite;
  Color acceleratingColor = Color::white();
  Color brakingColor{1.0f, 0.35f, 0.3f, 1.0f};
  float zero = 0.2f;
  Ref<InputComponent> _inputComponent;
  Ref<Slider> _slider;
  SpritePtr _outlineDefaultSprite;
  bool _pressed = false;

  void Setup(InputComponent* input);
  void SetSliderValue(float value);
  // The slider's value change, as a touch or SetSliderValue makes it.
  void HandleValueChanged(float value);

  void OnPointerDown(PointerEventData&) override { _pressed = true; }
  void OnPointerUp(PointerEventData&) override { _pressed = false; }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  EventToken sliderToken_ = 0;
};

}  // namespace cv
