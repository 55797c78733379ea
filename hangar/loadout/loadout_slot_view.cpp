/*
 * Switches a slot between its empty and filled groups and passes button clicks on as the slot's
 * own events. Each widget reference is optional, so a slot authored with fewer parts still works.
 */
#include "hangar/loadout/loadout_slot_view.h"

#include "metagame/data/item_data.h"

namespace cv {

void LoadoutSlotView::SetConsumable(const Consumable& consumable, std::int32_t amount,
                                    const std::string& amountPrefix) {
  if (itemBackground) itemBackground->SetSprite(consumable.background);
  if (itemImage) itemImage->SetSprite(consumable.icon);
  // With the prefix "x", 5 reads "x5", 0 reads "x0" and -1 reads "x∞".
  if (amountText) amountText->SetText(amountPrefix + (amount < 0 ? std::string("∞") : std::to_string(amount)));
  if (groupEmpty) groupEmpty->SetActive(false);
  if (groupSelected) groupSelected->SetActive(true);
}

// Only visibility changes: the old pictures and amount stay in the hidden group until the next
// SetConsumable.
void LoadoutSlotView::SetEmpty() {
  if (groupEmpty) groupEmpty->SetActive(true);
  if (groupSelected) groupSelected->SetActive(false);
}

void LoadoutSlotView::ShowRemove(bool show) {
  if (removeButton) removeButton->gameObject()->SetActive(show);
}

void LoadoutSlotView::ShowSelectedFeedback(bool show) {
  if (selectedFeedbackImage) selectedFeedbackImage->gameObject()->SetActive(show);
}

void LoadoutSlotView::SetAlpha(float alpha) {
  if (canvasGroup) canvasGroup->SetAlpha(alpha);
}

// Bound while enabled, so that a copied slot never carries its original's listeners.
void LoadoutSlotView::OnEnable() {
  if (selectButton) selectToken_ = selectButton->onClick.AddListener([this] { OnSlotClicked.Raise(); });
  if (removeButton) removeToken_ = removeButton->onClick.AddListener([this] { OnRemoveClicked.Raise(); });
}

// The listeners capture this, so they are removed with the tokens OnEnable stored.
void LoadoutSlotView::OnDisable() {
  if (selectButton) selectButton->onClick.RemoveListener(selectToken_);
  if (removeButton) removeButton->onClick.RemoveListener(removeToken_);
}

}  // namespace cv
