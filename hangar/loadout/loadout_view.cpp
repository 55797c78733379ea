/*
 * Drives a row of slots as one unit and builds the node trees for slots and strips in code. While
 * the strip is enabled, a slot's click and remove events are raised again with the slot's position
 * in the row. The subscription tokens are kept parallel to the slot list, so both must keep the
 * same order between enabling and disabling. Null slots are skipped but still hold their index.
 */
#include "hangar/loadout/loadout_view.h"

#include "platform/render/sprite.h"

#include "app/ui/templates/view_template.h"
#include "platform/math/color.h"

namespace cv {

void LoadoutView::SetTitle(const std::string& title) {
  if (titleText) titleText->SetText(title);
}

void LoadoutView::ShowRemove(bool show) {
  for (auto& slot : slots)
    if (slot) slot->ShowRemove(show);
}

void LoadoutView::SetAllEmpty() {
  for (auto& slot : slots)
    if (slot) slot->SetEmpty();
}

// Clears the selection by showing every slot at full alpha. SelectItem(-1) differs: it also leaves
// nothing marked, but dims the whole row.
void LoadoutView::UnselectItems() {
  for (auto& slot : slots) {
    if (!slot) continue;
    slot->SetAlpha(SelectedAlpha);
    slot->ShowRemove(false);
    slot->ShowSelectedFeedback(false);
  }
}

void LoadoutView::SelectItem(int index) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) continue;
    // The sign is tested before the cast, since -1 would turn into a huge unsigned value. With
    // three slots, index 1 gives alphas 0.25, 1 and 0.25.
    const bool selected = index >= 0 && static_cast<std::size_t>(index) == i;
    slots[i]->SetAlpha(selected ? SelectedAlpha : UnselectedAlpha);
    slots[i]->ShowRemove(selected);
    slots[i]->ShowSelectedFeedback(selected);
  }
}

void LoadoutView::SetViewAlpha(float alpha) {
  if (canvasGroup) canvasGroup->SetAlpha(alpha);
}

void LoadoutView::OnEnable() {
  tokens_.clear();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) {
      // A placeholder for a null slot keeps tokens_[i] belonging to slots[i], which OnDisable
      // relies on.
      tokens_.emplace_back(0, 0);
      continue;
    }
    // Copied into the lambdas by value, so each keeps its own slot's number after the loop moves
    // on.
    const int index = static_cast<int>(i);
    tokens_.emplace_back(slots[i]->OnSlotClicked.Add([this, index] { OnSlotClicked.Raise(index); }),
                         slots[i]->OnRemoveClicked.Add([this, index] { OnSlotRemoveClicked.Raise(index); }));
  }
}

void LoadoutView::OnDisable() {
  // The second bound covers slots appended since OnEnable, which have no tokens yet.
  for (std::size_t i = 0; i < slots.size() && i < tokens_.size(); ++i) {
    if (!slots[i]) continue;
    slots[i]->OnSlotClicked.Remove(tokens_[i].first);
    slots[i]->OnRemoveClicked.Remove(tokens_[i].second);
  }
  tokens_.clear();
}

LoadoutSlotView* LoadoutView::AddSlot(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  RectTransform* node = ViewTemplate::Node(name, parent, position, size);
  auto* slot = node->gameObject()->AddComponent<LoadoutSlotView>();
  slot->canvasGroup = node->gameObject()->AddComponent<CanvasGroup>();
  RectTransform* empty = ViewTemplate::Node("Empty", node->transform(), Vector2::zero(), size);
  slot->groupEmpty = empty->gameObject();
  // An empty slot: a dark socket with a faint "+", so it reads as a place to fill.
  Image* frame = ViewTemplate::AddImage("Frame", empty->transform(), Vector2::zero(), size);
  // Static, so the sprite is created on the first call and shared by all later slots.
  static const SpritePtr socket = Sprite::Create("loadout_slot_empty");
  frame->SetSprite(socket);
  RectTransform* item = ViewTemplate::Node("Item", node->transform(), Vector2::zero(), size);
  slot->groupSelected = item->gameObject();
  // The item's own background and icon, in their own colours.
  slot->itemBackground = ViewTemplate::AddImage("Background", item->transform(), Vector2::zero(), size);
  // In a slot 100 high the icon spans -20 to 40 and the amount line -50 to -20, so the two meet
  // without overlapping.
  slot->itemImage = ViewTemplate::AddImage("Icon", item->transform(), {0.0f, size.y * 0.1f}, size * 0.6f);
  slot->amountText = ViewTemplate::AddText("Amount", item->transform(), "", {0.0f, -size.y * 0.35f}, {size.x, size.y * 0.3f});
  // Without the authored pictures: a tint over the slot for the mark, and
  // an invisible tap target, so neither hides the item under it.
  slot->selectedFeedbackImage = ViewTemplate::AddImage("Selected", node->transform(), Vector2::zero(), size);
  slot->selectedFeedbackImage->SetColor(Color(1.0f, 0.85f, 0.2f, 0.35f));
  // The mark takes no pointer hits of its own.
  slot->selectedFeedbackImage->raycastTarget = false;
  // Over the pictures, so a tap anywhere on the slot is the slot's; only the remove button is in front.
  slot->selectButton = ViewTemplate::AddButton("SelectButton", node->transform(), "", Vector2::zero(), size);
  slot->selectButton->GetComponent<Image>()->SetColor(Color(1.0f, 1.0f, 1.0f, 0.0f));
  // The button's side is 30% of the slot's width, and the offset puts it flush in a corner: in a
  // 100 by 100 slot it is 30 wide, centred at 35 and ending at 50.
  const float remove = size.x * 0.3f;
  slot->removeButton =
      ViewTemplate::AddButton("RemoveButton", node->transform(), "x", {(size.x - remove) * 0.5f, (size.y - remove) * 0.5f},
                              {remove, remove});
  RectTransform* highlight = ViewTemplate::Node("Highlight", node->transform(), Vector2::zero(), size);
  slot->ButtonHighlight = highlight->gameObject()->AddComponent<cv::ButtonHighlight>();
  // Highlight, mark and remove button start hidden. The empty and item groups are left as they
  // are; SetEmpty or SetConsumable picks between them.
  highlight->gameObject()->SetActive(false);
  slot->selectedFeedbackImage->gameObject()->SetActive(false);
  slot->removeButton->gameObject()->SetActive(false);
  return slot;
}

LoadoutView* LoadoutView::AddLoadout(const std::string& name, Transform* parent, Vector2 position, Vector2 size,
                                     int slotCount) {
  RectTransform* node = ViewTemplate::Node(name, parent, position, size);
  auto* strip = node->gameObject()->AddComponent<LoadoutView>();
  strip->canvasGroup = node->gameObject()->AddComponent<CanvasGroup>();
  const float titleHeight = size.y * 0.25f;
  strip->titleText = ViewTemplate::AddText("Title", node->transform(), "", {0.0f, (size.y - titleHeight) * 0.5f},
                                           {size.x, titleHeight});
  // The tighter of width and height decides, so slots stay square. A 300 by 100 strip with three
  // slots has a title 25 high and takes min(100, 75) = 75.
  const float slotSize = std::min(size.x / static_cast<float>(slotCount), size.y - titleHeight);
  for (int i = 0; i < slotCount; ++i) {
    // Centres the row on the strip: three slots of pitch 75 sit at -75, 0 and 75. Drawn at 90% of
    // the pitch, they are 67.5 wide with gaps of 7.5.
    const float x = (static_cast<float>(i) - (static_cast<float>(slotCount) - 1.0f) * 0.5f) * slotSize;
    strip->slots.emplace_back(
        AddSlot("Slot" + std::to_string(i), node->transform(), {x, -titleHeight * 0.5f}, {slotSize * 0.9f, slotSize * 0.9f}));
  }
  return strip;
}

}  // namespace cv
