/*
 * Turns a slider's position into thrust or braking and passes it to the input buffer, the outline,
 * the label and OnLeverValueChanged. Setup connects HandleValueChanged to the slider, so a drag,
 * SetSliderValue and the spring share one path. Update moves the lever only while no pointer holds
 * it.
 */
#include "hud/lever_system.h"

#include <cmath>

#include "shell/settings/settings.h"
#include "hud/analog_stick_system.h"
#include "shell/text/localization.h"
#include "platform/math/mathf.h"
#include "platform/scene/time.h"
#include "platform/text/format.h"

namespace cv {

void LeverSystem::Setup(InputComponent* input) {
  _inputComponent = input;
  if (!_slider.Get()) _slider = GetComponent<Slider>();
  Slider* slider = _slider.Get();
  if (Image* outline = outlineImage.Get()) _outlineDefaultSprite = outline->sprite();
  if (!slider) return;
  HandleValueChanged(slider->value());
  // The token keeps a repeated Setup from adding a second listener.
  if (sliderToken_ == 0) sliderToken_ = slider->onValueChanged.AddListener([this](float v) { HandleValueChanged(v); });
  const float propulsion = input ? input->buffer.propulsion : 0.0f;
  // The reverse of the mapping in HandleValueChanged: with zero at 0.2, a propulsion of 0.5 puts
  // the lever at 0.6.
  slider->SetNormalizedValue(zero + (1.0f - zero) * propulsion);
}

void LeverSystem::SetSliderValue(float value) {
  if (Slider* slider = _slider.Get()) slider->SetValue(value);
}

void LeverSystem::HandleValueChanged(float value) {
  Slider* slider = _slider.Get();
  const float t = slider ? Mathf::InverseLerp(slider->minValue(), slider->maxValue(), value) : value;
  const float propulsion = Mathf::Clamp01(Mathf::InverseLerp(zero, 1.0f, t));
  // In double: at the border the float sum would brake a lever that shows 0 %.
  const bool braking = static_cast<double>(zero) - 0.01 > static_cast<double>(t);
  // For a jet flown by the computer the buffer is left alone, while the outline, the label and the
  // event still follow the slider.
  if (InputComponent* input = _inputComponent.Get(); input && !FlownByComputer(*input)) {
    input->buffer.propulsion = propulsion;
    input->buffer.braking = braking;
  }
  if (Image* outline = outlineImage.Get()) outline->SetSprite(braking ? outlineBrakingSprite : _outlineDefaultSprite);
  if (Text* label = labelText.Get()) {
    if (braking) {
      label->SetText(LocalizationService::Localize("brake", LocalizationPreprocess::AllUpperCase));
      label->SetColor(brakingColor);
    } else {
      label->SetText(Format("{0}<size=20>%</size>", Mathf::RoundToInt(propulsion * 100.0f)));
      label->SetColor(acceleratingColor);
    }
  }
  OnLeverValueChanged.Raise(t);
}

void LeverSystem::Update() {
  Slider* slider = _slider.Get();
  if (_pressed || !slider) return;
  float target = zero;
  if (Settings::SpringThrustLever) {
    target = (zero + 1.0f) / 2.0f;
  } else {
    InputComponent* input = _inputComponent.Get();
    if (!input || !input->buffer.braking) return;
  }
  const float current = slider->normalizedValue();
  // Covers a share of the remaining gap: a quarter of it in a 0.05 s frame, so the lever slows as
  // it nears the target.
  const float next = Mathf::Lerp(current, target, Time::deltaTime() / 0.2f);
  if (next != current) slider->SetNormalizedValue(next);
}

void LeverSystem::OnDestroy() {
  if (Slider* slider = _slider.Get(); slider && sliderToken_ != 0) slider->onValueChanged.RemoveListener(sliderToken_);
  sliderToken_ = 0;
}

}  // namespace cv
