#pragma once
// One slot of a loadout strip, also the cell of the inventory grid: empty, or
// a consumable's picture with an amount line, a selection mark and a remove
// button. Taps are only reported; the owning screen decides what they mean.
#include <cstdint>
#include <string>

#include "app/ui/topbar/button_highlight.h"
#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

struct Consumable;

class LoadoutSlotView : public Component {
 public:
  Ref<GameObject> groupEmpty;
  Ref<GameObject> groupSelected;
  Ref<Image> itemBackground;
  Ref<Image> itemImage;
  Ref<Image> selectedFeedbackImage;
  Ref<Text> amountText;
  Ref<Button> removeButton;
  Ref<Button> selectButton;
  Ref<CanvasGroup> canvasGroup;
  Ref<cv::ButtonHighlight> ButtonHighlight;

  Event<> OnSlotClicked;
  Event<> OnRemoveClicked;

  // A negative amount is unlimited and reads "∞".
  void SetConsumable(const Consumable& consumable, std::int32_t amount, const std::string& amountPrefix);
  void SetEmpty();
  void ShowRemove(bool show);
  void ShowSelectedFeedback(bool show);
  void SetAlpha(float alpha);
  float Alpha() const { return canvasGroup ? canvasGroup->alpha() : 1.0f; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken selectToken_ = 0;
  EventToken removeToken_ = 0;
};

}  // namespace cv
