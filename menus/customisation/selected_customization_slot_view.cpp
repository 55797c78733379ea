/*
 * Builds a slot's node tree, switches it between an empty and a filled group, and passes its two
 * buttons on as events. Filling and selection are separate states: one swaps the groups, the other
 * toggles two children of the filled group, so the selection mark can be seen only on a filled
 * slot.
 */
#include "menus/customisation/selected_customization_slot_view.h"

#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"

namespace cv {

// Buttons are bound here just once, so a reference assigned after waking would never raise its
// event.
void SelectedCustomizationSlotView::Awake() {
  if (selectButton) selectButton->onClick.AddListener([this] { OnSlotClicked.Raise(); });
  if (removeButton) removeButton->onClick.AddListener([this] { OnRemoveClicked.Raise(); });
}

// The groups switch whatever the icon is, so a null sprite still counts as filled for IsEmpty.
void SelectedCustomizationSlotView::SetIcon(SpritePtr icon) {
  if (itemImage) itemImage->SetSprite(std::move(icon));
  if (groupEmpty) groupEmpty->SetActive(false);
  if (groupSelected) groupSelected->SetActive(true);
}

// The old sprite and the selected state are left as they were. A slot emptied while selected shows
// its mark again when refilled, unless SetSelectedState(false) is called.
void SelectedCustomizationSlotView::SetEmpty() {
  if (groupEmpty) groupEmpty->SetActive(true);
  if (groupSelected) groupSelected->SetActive(false);
}

void SelectedCustomizationSlotView::SetSelectedState(bool selected) {
  if (removeButton) removeButton->gameObject()->SetActive(selected);
  if (selectedFeedbackImage) selectedFeedbackImage->gameObject()->SetActive(selected);
}

SelectedCustomizationSlotView* SelectedCustomizationSlotView::AddSlot(const std::string& name, Transform* parent,
                                                                      Vector2 position) {
  const Vector2 size{90.0f, 90.0f};
  RectTransform* node = ViewTemplate::Node(name, parent, position, size);
  Transform* t = node->transform();
  RectTransform* empty = ViewTemplate::Node("Empty", t, Vector2::zero(), size);
  // An empty slot is a dark well, not a white square.
  Image* frame = ViewTemplate::AddImage("Frame", empty->transform(), Vector2::zero(), size);
  frame->raycastTarget = false;
  frame->SetColor(Color(0.1f, 0.14f, 0.22f, 0.85f));
  RectTransform* selectedGroup = ViewTemplate::Node("Selected", t, Vector2::zero(), size);
  // Sits inside the filled group, so an empty slot offers nothing to tap.
  Button* select = ViewTemplate::AddButton("SelectButton", selectedGroup->transform(), "", Vector2::zero(), size);
  Image* icon = ViewTemplate::AddImage("Icon", selectedGroup->transform(), Vector2::zero(), size * 0.8f);
  // The icon, and the selection mark below, cover the select button; they take no raycasts so that
  // taps get through to it.
  icon->raycastTarget = false;
  Image* feedback = ViewTemplate::AddImage("SelectedFeedback", selectedGroup->transform(), Vector2::zero(), size);
  feedback->raycastTarget = false;
  Button* remove =
      ViewTemplate::AddButton("RemoveButton", selectedGroup->transform(), "X", {size.x * 0.4f, size.y * 0.4f}, {32, 32});
  // The references go in before the component wakes, which binds the buttons.
  node->gameObject()->SetActive(false);
  auto* slot = node->gameObject()->AddComponent<SelectedCustomizationSlotView>();
  slot->groupEmpty = empty->gameObject();
  slot->groupSelected = selectedGroup->gameObject();
  slot->itemImage = icon;
  slot->selectedFeedbackImage = feedback;
  slot->selectButton = select;
  slot->removeButton = remove;
  // Both states are set before the node is activated, so a new slot first appears empty and
  // unselected.
  slot->SetSelectedState(false);
  slot->SetEmpty();
  node->gameObject()->SetActive(true);
  return slot;
}

}  // namespace cv
