/*
 * Forwards its button's clicks as OnClickAction while enabled: OnEnable adds the listener and
 * OnDisable removes it by the stored token, so enabling again does not double the clicks.
 */
#pragma once
// The main menu's clan button.
#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/selectable.h"

namespace cv {

class ClanWidgetView : public Component {
 public:
  Ref<Button> button;
  Event<> OnClickAction;

 protected:
  void OnEnable() override {
    if (button) token_ = button->onClick.AddListener([this] { OnClickAction.Raise(); });
  }
  void OnDisable() override {
    if (button) button->onClick.RemoveListener(token_);
  }

 private:
  EventToken token_ = 0;
};

}  // namespace cv
