#pragma once
// The stick's ring and knob: an image that shows a pressed or a default
// sprite, optionally pressed while a pointer is over it.
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace cv {

class CustomButton : public Component, public IPointerEnterHandler, public IPointerExitHandler {
 public:
  bool _onPointerEnterEvent = false;
  Ref<Image> _image;
  SpritePtr _defaultSprite;
  SpritePtr _pressedSprite;
  bool _pressed = false;

  void SetPressed(bool pressed) {
    _pressed = pressed;
    if (Image* image = _image.Get()) image->SetSprite(pressed ? _pressedSprite : _defaultSprite);
  }
  Image* GetImage() const { return _image.Get(); }

  void OnPointerEnter(PointerEventData&) override {
    if (_onPointerEnterEvent) SetPressed(true);
  }
  void OnPointerExit(PointerEventData&) override {
    if (_onPointerEnterEvent) SetPressed(false);
  }
};

}  // namespace cv
