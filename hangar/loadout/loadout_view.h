#pragma once
// A loadout strip: the consumables equipped in one category as a row of
// slots. Slot i reports its taps as the strip's events with index i.
#include <string>
#include <vector>

#include "hangar/loadout/loadout_slot_view.h"
#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "platform/ui/rect_transform.h"

namespace cv {

class ViewTemplate;

class LoadoutView : public Component {
 public:
  static constexpr float SelectedAlpha = 1.0f;
  static constexpr float UnselectedAlpha = 0.25f;

  Ref<CanvasGroup> canvasGroup;
  // In display order.
  std::vector<Ref<LoadoutSlotView>> slots;
  Ref<Text> titleText;

  Event<int> OnSlotClicked;
  Event<int> OnSlotRemoveClicked;

  const std::vector<Ref<LoadoutSlotView>>& Slots() const { return slots; }
  void SetTitle(const std::string& title);
  void ShowRemove(bool show);
  void SetAllEmpty();
  void UnselectItems();
  // An index outside the strip dims every slot.
  void SelectItem(int index);
  void SetViewAlpha(float alpha);

  // Authors a slot: "Empty", "Item" (with "Background", "Icon", "Amount"),
  // "Selected", "SelectButton" and "RemoveButton" under one node.
  static LoadoutSlotView* AddSlot(const std::string& name, Transform* parent, Vector2 position, Vector2 size);
  // Authors a strip of `slotCount` slots named "Slot0"... with its "Title".
  static LoadoutView* AddLoadout(const std::string& name, Transform* parent, Vector2 position, Vector2 size,
                                 int slotCount = 3);

 protected:
  void Awake() override { SetAllEmpty(); }
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<std::pair<EventToken, EventToken>> tokens_;
};

}  // namespace cv
