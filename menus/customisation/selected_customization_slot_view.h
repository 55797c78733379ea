#pragma once
// One slot of the equipped-items row: empty, or an item's icon; selected, it
// shows its remove button and the selection mark.
#include <string>

#include "platform/core/event.h"
#include "platform/math/vector2.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace cv {

class SelectedCustomizationSlotView final : public Component {
 public:
  Ref<GameObject> groupEmpty, groupSelected;
  Ref<Image> itemImage, selectedFeedbackImage;
  Ref<Button> removeButton, selectButton;

  Event<> OnRemoveClicked, OnSlotClicked;

  void SetDecal(SpritePtr icon) { SetIcon(std::move(icon)); }
  void SetPaintJob(SpritePtr icon) { SetIcon(std::move(icon)); }
  void SetEmpty();
  void SetSelectedState(bool selected);
  bool IsEmpty() const { return groupEmpty && groupEmpty->activeSelf(); }

  static SelectedCustomizationSlotView* AddSlot(const std::string& name, Transform* parent, Vector2 position);

 protected:
  void Awake() override;

 private:
  void SetIcon(SpritePtr icon);
};

}  // namespace cv
